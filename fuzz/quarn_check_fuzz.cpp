// Runs quarn-check's checks on arbitrary bytes and checks what its findings must be, whatever the
// data file holds: one line "NAME:LINE: warning: MESSAGE" per finding counted, LINE a line of the
// file (or the one after its last), in line order, the text ending with its line end; a file
// taken for UTF-8 gets that one finding alone. The same bytes also go through the file entry (read
// from a memory stream, written to another), through an undersized memory sink, and through a sink
// that shows the quotes in UTF-8 (well-formed UTF-8, line for line the same findings), and all of
// them must agree. The tape times too: the duration reader on every line, the side totals and
// the --times report within their bounds, and a check that names a tape giving the findings of
// one that does not and the overrun findings besides. Built as a libFuzzer target, and as a
// replay program that the test suite runs over the seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "check/check.h"
#include "check/times.h"
#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_check_fuzz";

namespace {

const char NAME[] = "T.DAT";
const char WARNING[] = ": warning: ";

// Far more than the longest findings: at most 400 findings and the one that counts those not
// shown, each message under 1024 bytes.
constexpr std::size_t FINDINGS_SIZE = 512 * 1024;

// The physical lines of the data file: each line feed ends one, and bytes after the last one
// make one more.
long count_physical_lines(const std::uint8_t* data, std::size_t size) {
    long lines = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') ++lines;
    }
    if (size > 0 && data[size - 1] != '\n') ++lines;
    return lines;
}

// Checks one finding line (without its line feed) and returns its line number.
long check_finding_line(const char* text, std::size_t length, long physical_lines) {
    const std::size_t name_length = sizeof NAME - 1;
    check(length > name_length && std::memcmp(text, NAME, name_length) == 0 && text[name_length] == ':',
          "finding does not begin with the file's name");
    std::size_t pos = name_length + 1;
    check(pos < length && text[pos] >= '1' && text[pos] <= '9', "finding's line number is no positive number");
    long line = 0;
    while (pos < length && text[pos] >= '0' && text[pos] <= '9') {
        check(line <= physical_lines, "finding's line number beyond the file");
        line = line * 10 + (text[pos] - '0');
        ++pos;
    }
    check(line <= physical_lines + 1, "finding's line number beyond the file");
    const std::size_t warning_length = sizeof WARNING - 1;
    check(length - pos > warning_length && std::memcmp(text + pos, WARNING, warning_length) == 0,
          "finding without its warning and message");
    check(std::memchr(text, '\r', length) == nullptr, "CR inside a finding");
    return line;
}

// Checks the findings text of `length` bytes and returns how many lines it holds.
int check_findings(const char* text, std::size_t length, long physical_lines) {
    check(std::strlen(text) == length, "NUL byte inside the findings");
    check(length == 0 || text[length - 1] == '\n', "findings do not end with a line end");
    int count = 0;
    long previous = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '\n') continue;
        const long line = check_finding_line(text + start, i - start, physical_lines);
        check(line >= previous, "findings out of line order");
        previous = line;
        ++count;
        start = i + 1;
    }
    return count;
}

// True when every line of `part` is a line of `whole`, in the same order.
bool holds_lines_of(const char* whole, std::size_t whole_length, const char* part, std::size_t part_length) {
    std::size_t at = 0;
    std::size_t start = 0;
    while (start < part_length) {
        const char* end = static_cast<const char*>(std::memchr(part + start, '\n', part_length - start));
        if (end == nullptr) return false;
        const std::size_t line_length = static_cast<std::size_t>(end - (part + start)) + 1;
        bool found = false;
        while (at < whole_length && !found) {
            const char* whole_end = static_cast<const char*>(std::memchr(whole + at, '\n', whole_length - at));
            if (whole_end == nullptr) return false;
            const std::size_t whole_line = static_cast<std::size_t>(whole_end - (whole + at)) + 1;
            found = whole_line == line_length && std::memcmp(whole + at, part + start, line_length) == 0;
            at += whole_line;
        }
        if (!found) return false;
        start += line_length;
    }
    return true;
}

// The number of line feeds in `length` bytes at `text`.
int count_lines(const char* text, std::size_t length) {
    int lines = 0;
    for (std::size_t i = 0; i < length; ++i) lines += text[i] == '\n';
    return lines;
}

// The longest time the duration reader takes: 9:59:59.
constexpr long LONGEST_TIME = 9 * 3600 + 59 * 60 + 59;

// Each line of the input through the duration reader: a time it finds is in range and starts
// within the line.
void check_durations(const std::uint8_t* data, std::size_t size) {
    std::size_t start = 0;
    while (start <= size) {
        const void* end = start < size ? std::memchr(data + start, '\n', size - start) : nullptr;
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - data) - start
                                                  : size - start;
        const Duration found = read_duration(reinterpret_cast<const char*>(data + start), length);
        if (found.found) {
            check(found.seconds >= 0 && found.seconds <= LONGEST_TIME, "a time out of range");
            check(found.start < length, "a time that starts past its text");
        } else {
            check(found.seconds == NO_TIME, "no time, but seconds");
        }
        start += length + 1;
    }
}

// The label's side totals and the --times report: counts within the lists, and one table line
// and one line of nine tab-separated fields for each side, after a heading.
// Returns true when the file has a "% tape:" line.
bool check_times_report(const std::uint8_t* data, std::size_t size, const TapeChoice& tape) {
    static TimedLabel label;
    read_timed_memory(data, size, label);
    std::vector<TimesRow> rows;
    add_times_rows(rows, "T.DAT", label, tape);
    check(rows.size() == 2, "not two sides");
    for (const TimesRow& row : rows) {
        const int count = label.data.sides[row.side == 'A' ? SIDE_A : SIDE_B].count;
        check(row.time.lines >= 0 && row.time.lines <= count && row.time.untimed >= 0 &&
                  row.time.untimed <= row.time.lines,
              "side line counts out of range");
        check(row.time.seconds >= 0 && row.time.seconds <= LONGEST_TIME * (row.time.lines - row.time.untimed),
              "side total out of range");
        check(row.tape_minutes > 0, "no tape");
        check((row.fit == TAPE_FITS) == (row.time.untimed == 0 && row.time.seconds <= row.tape_seconds),
              "fits said of a side that does not fit or is not timed in full");
    }
    for (int tsv = 0; tsv < 2; ++tsv) {
        char* text = nullptr;
        std::size_t length = 0;
        std::FILE* output = open_memstream(&text, &length);
        check(output != nullptr, "open_memstream");
        if (tsv == 1) {
            write_times_tsv(output, rows);
        } else {
            write_times_table(output, rows);
        }
        check(std::fclose(output) == 0, "closing the memory stream");
        check(count_lines(text, length) == 3 && length > 0 && text[length - 1] == '\n', "not three report lines");
        if (tsv == 1) {
            int tabs = 0;
            for (std::size_t i = 0; i < length; ++i) tabs += text[i] == '\t';
            check(tabs == 3 * 8, "not nine fields a line");
        }
        std::free(text);
    }
    return label.notes.tape_line != 0;
}

const char UTF8_FINDING[] = "T.DAT:1: warning: this file is UTF-8, not Shift-JIS: convert it with quarn-convert T.DAT\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static char findings[FINDINGS_SIZE];
    FindingSink out;
    open_finding_memory(out, findings, sizeof findings);
    check_data_memory(data, size, NAME, out);
    check(out.memory_used < sizeof findings, "findings larger than the memory sink");
    const std::size_t length = out.memory_used;
    const long physical_lines = count_physical_lines(data, size);
    check(check_findings(findings, length, physical_lines) == out.count, "finding count differs from the lines");
    if (std::strncmp(findings, UTF8_FINDING, sizeof UTF8_FINDING - 1) == 0) {
        check(out.count == 1, "the UTF-8 finding is not alone");
    }

    // The same bytes through the file entry give the same findings. A memory stream has no file
    // descriptor, so no output name can be this data file.
    std::FILE* input = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    check(input != nullptr || size == 0, "fmemopen");
    if (input != nullptr) {
        char* written = nullptr;
        std::size_t written_size = 0;
        std::FILE* output = open_memstream(&written, &written_size);
        check(output != nullptr, "open_memstream");
        FindingSink file_out;
        open_finding_file(file_out, output);
        check(check_data_file(input, NAME, file_out), "reading from a file failed");
        check(std::fclose(output) == 0, "closing the memory stream");
        std::fclose(input);
        check(file_out.count == out.count && written_size == length && std::memcmp(written, findings, length) == 0,
              "the file entry gives other findings than memory");
        std::free(written);
    }

    // The quotes in UTF-8: well-formed, the same findings line for line, and nothing changed
    // where the findings hold no byte above 0x7F.
    {
        char* shown = nullptr;
        std::size_t shown_size = 0;
        std::FILE* output = open_memstream(&shown, &shown_size);
        check(output != nullptr, "open_memstream");
        FindingSink utf8_out;
        open_finding_file(utf8_out, output, true);
        check_data_memory(data, size, NAME, utf8_out);
        check(std::fclose(output) == 0, "closing the memory stream");
        check(utf8_out.count == out.count && count_lines(shown, shown_size) == out.count,
              "the UTF-8 sink counts other findings");
        check(is_valid_utf8(shown, shown_size), "the UTF-8 sink wrote no well-formed UTF-8");
        bool ascii = true;
        for (std::size_t i = 0; i < length; ++i) ascii = ascii && static_cast<unsigned char>(findings[i]) < 0x80;
        if (ascii) {
            check(shown_size == length && std::memcmp(shown, findings, length) == 0,
                  "the UTF-8 sink changed ASCII findings");
        }
        std::free(shown);
    }

    // A memory sink too small for the findings stays within its bytes, keeps its NUL, and keeps
    // whole findings only, in order, while still counting them all.
    const std::uint32_t hash = input_hash(data, size);
    const std::size_t small_size = hash % (length + 2);
    char* small = new char[small_size];
    FindingSink small_out;
    open_finding_memory(small_out, small, small_size);
    check_data_memory(data, size, NAME, small_out);
    check(small_out.count == out.count, "an undersized sink counts other findings");
    if (small_size > 0) {
        check(small_out.memory_used < small_size && std::strlen(small) == small_out.memory_used,
              "memory sink lost its NUL");
        check(holds_lines_of(findings, length, small, small_out.memory_used),
              "an undersized sink holds something other than whole findings in order");
    } else {
        check(small_out.memory_used == 0, "an empty sink took text");
    }
    delete[] small;

    // The tape times. A tape and a leader picked by the input: where the file names no tape,
    // the check that names them gives every finding of the one that does not, in order, and an
    // overrun finding a side at most besides.
    check_durations(data, size);
    const TapeChoice tape = {static_cast<int>(hash % 131), static_cast<long>(hash / 131 % 61)};
    const bool tape_line = check_times_report(data, size, tape);
    if (!tape_line && out.count < MAX_FINDINGS / 2) {
        static char named[FINDINGS_SIZE];
        FindingSink named_out;
        open_finding_memory(named_out, named, sizeof named);
        check_data_memory(data, size, NAME, named_out, tape);
        const std::size_t named_length = named_out.memory_used;
        check(check_findings(named, named_length, physical_lines) == named_out.count, "finding count differs");
        check(named_out.count >= out.count && named_out.count <= out.count + 2, "more than an overrun a side");
        check(holds_lines_of(named, named_length, findings, length), "a named tape lost a finding");
    }
    return 0;
}
