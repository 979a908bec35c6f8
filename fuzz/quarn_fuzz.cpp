// Runs quarn's whole pipeline on arbitrary bytes and checks what every document must be,
// whatever the data file holds, and that the input layer hands out the data file's bytes as
// they come, piece by piece. The same bytes also go through the file input layer (with the end
// of its first block falling inside them) and through the file and undersized memory sinks, and
// all of them must agree; and the lines that the reader hands out as views into its block must
// be the lines that its copying path gives, one by one. Built as a libFuzzer target, and as a
// replay program that the test suite runs over the seed corpus and the golden data files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datafile/datafile.h"
#include "driver/driver.h"
#include "paths/paths.h"
#include "tex/tex.h"
#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_fuzz";

namespace {

const char ARGUMENT[] = "TAPE.DAT";
const char EXTENSION[] = "tex";

// Far more than the longest document: every text field, title line and track line at 255 bytes
// and both seal measures at their longest "%.2lf" still come to well under this.
constexpr std::size_t DOCUMENT_SIZE = 64 * 1024;
constexpr int MAX_LINES = 256;

struct Line {
    const char* text;
    std::size_t length;  // without the CR LF
};

bool line_is(const Line& line, const char* text) {
    return line.length == std::strlen(text) && std::memcmp(line.text, text, line.length) == 0;
}

bool line_starts(const Line& line, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return line.length >= n && std::memcmp(line.text, prefix, n) == 0;
}

// Index of the first line from `from` on that reads `text`, or `count` when there is none.
int find_line(const Line* lines, int count, int from, const char* text) {
    for (int i = from; i < count; ++i) {
        if (line_is(lines[i], text)) return i;
    }
    return count;
}

struct CaseKind {
    const char* begin_line;
    const char* name_line;
    bool data_band;
};

const CaseKind CASE_KINDS[] = {
    {"\\begin{picture}(102.00,95.00)(0,0)", "% \x83m\x81[\x83}\x83\x8B\x83P\x81[\x83X", true},  // ノーマルケース
    {"\\begin{picture}(102.00,91.00)(0,0)",
     "% \x83X\x83\x8A\x83\x80\x83P\x81[\x83X(\x83" "f\x81[\x83^\x97\x93\x82\xA0\x82\xE8)", true},  // スリムケース(データ欄あり)
    {"\\begin{picture}(102.00,75.00)(0,0)",
     "% \x83X\x83\x8A\x83\x80\x83P\x81[\x83X(\x83" "f\x81[\x83^\x97\x93\x82\xC8\x82\xB5)", false},  // スリムケース(データ欄なし)
};

// The frame lines (those that do not begin with a tab) in order; null where the line carries
// data-file text or a measure and is checked on its own.
const char* const FRAME_LINES[] = {
    "% TeX file of quarn", "% Ver." QUARN_VERSION, "% TAPE.DAT", "%", nullptr, nullptr, "%", nullptr, "",
    "\\documentstyle[a4j]{jarticle}", "\\pagestyle{empty}", "\\begin{document}", "\\linethickness{0.05mm}",
    "\\parindent=0mm", "\\setlength{\\unitlength}{1mm}", nullptr, "\\end{picture}", "\\vspace{2mm}", "\\\\",
    "%", "%\x83V\x81[\x83\x8B", nullptr, "\\end{picture}", "\\end{document}",  // %シール
};
constexpr int FRAME_LINE_COUNT = sizeof FRAME_LINES / sizeof FRAME_LINES[0];
constexpr int CARD_BEGIN = 15;   // in the whole document: the frame lines come first
constexpr int SEAL_CONTENT = 10; // lines between the seal picture's begin and end lines

// A track line: its box's alignment option is "l", "r" or empty, and what it holds (number and
// text) is no longer than a number and a full entry text.
void check_track_line(const Line& line) {
    const char* end = line.text + line.length;
    const char* p = line.text;
    while (p + 1 < end && !(p[0] == ')' && p[1] == '[')) ++p;
    check(p + 1 < end, "track line without its alignment option");
    p += 2;
    if (p < end && (*p == 'l' || *p == 'r')) ++p;
    check(end - p >= 4 && p[0] == ']' && p[1] == '{' && end[-2] == '}' && end[-1] == '}', "track line's alignment");
    check(end - p - 4 <= 3 + (LINE_SIZE - 1), "track line longer than a number and an entry");
}

// Counts the lines of [from, to) that begin with `prefix`; all of them must, and be track lines.
int count_track_lines(const Line* lines, int from, int to, const char* prefix) {
    for (int i = from; i < to; ++i) {
        check(line_starts(lines[i], prefix), "a side's section holds a stray line");
        check_track_line(lines[i]);
    }
    return to - from;
}

void check_document(const char* document, std::size_t length) {
    check(std::strlen(document) == length, "NUL byte inside the document");
    static const char FIRST[] = "% TeX file of quarn\r\n";
    static const char LAST[] = "\\end{document}\r\n";
    check(length >= sizeof FIRST - 1 && std::memcmp(document, FIRST, sizeof FIRST - 1) == 0,
          "document does not begin with its first header line");
    check(length >= sizeof LAST - 1 && std::memcmp(document + length - (sizeof LAST - 1), LAST, sizeof LAST - 1) == 0,
          "document does not end with \\end{document} CR LF");

    static Line lines[MAX_LINES];
    int count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (document[i] == '\r') check(i + 1 < length && document[i + 1] == '\n', "CR without its LF");
        if (document[i] != '\n') continue;
        check(i > 0 && document[i - 1] == '\r', "LF without its CR");
        check(count < MAX_LINES, "too many lines");
        lines[count++] = Line{document + start, i - 1 - start};
        start = i + 1;
    }

    // The frame: fixed lines, in order, and nothing else outside the pictures.
    int frame = 0;
    int frame_index[FRAME_LINE_COUNT];
    for (int i = 0; i < count; ++i) {
        if (lines[i].length > 0 && lines[i].text[0] == '\t') continue;
        check(frame < FRAME_LINE_COUNT, "too many frame lines");
        check(FRAME_LINES[frame] == nullptr || line_is(lines[i], FRAME_LINES[frame]), "frame line out of place");
        frame_index[frame++] = i;
    }
    check(frame == FRAME_LINE_COUNT, "frame lines missing");
    check(frame_index[CARD_BEGIN] == CARD_BEGIN, "picture lines inside the header");
    check(line_starts(lines[4], "% ") && (line_is(lines[5], "%") || line_starts(lines[5], "% ")),
          "title lines of the header");

    const CaseKind* kind = nullptr;
    for (const CaseKind& k : CASE_KINDS) {
        if (line_is(lines[CARD_BEGIN], k.begin_line)) kind = &k;
    }
    check(kind != nullptr, "card picture of no case kind");
    check(line_is(lines[7], kind->name_line), "case name does not match the card's size");
    check(line_starts(lines[frame_index[21]], "\\begin{picture}("), "seal picture's begin line");
    check(frame_index[22] - frame_index[21] - 1 == SEAL_CONTENT, "seal picture does not hold its ten lines");

    // The card picture.
    const int card_end = frame_index[16];
    int dotted_rules = 0;
    for (int i = CARD_BEGIN + 1; i < card_end; ++i) {
        if (line_starts(lines[i], "\t\\multiput(0,")) ++dotted_rules;
    }
    check(dotted_rules >= 9 && dotted_rules <= 29, "dotted rules outside 9 to 29");
    const int data_band = find_line(lines, card_end, CARD_BEGIN, "\t%\x8A" "e\x8E\xED\x83" "f\x81[\x83^\x97\x93");  // %各種データ欄
    check((data_band < card_end) == kind->data_band, "data band does not match the case kind");
    const int side_a = find_line(lines, card_end, CARD_BEGIN, "\t%\x82`\x96\xCA");             // %Ａ面
    const int side_b = find_line(lines, card_end, side_a, "\t%\x82" "a\x96\xCA");              // %Ｂ面
    const int stamp = find_line(lines, card_end, side_b, "\t\\tiny");
    check(side_a < side_b && side_b < stamp && stamp == card_end - 2, "card sections out of order");
    // After each side's comment: side A's size line, the side letter, then only track lines.
    check(side_a + 3 <= side_b - 1 && side_b + 2 <= stamp, "a side's section is too short");
    check(line_starts(lines[side_a + 2], "\t\\put(0,") && line_starts(lines[side_b + 1], "\t\\put(51.00,"),
          "side letter out of place");
    const int tracks_a = count_track_lines(lines, side_a + 3, side_b - 1, "\t\\put(1.00,");
    const int tracks_b = count_track_lines(lines, side_b + 2, stamp, "\t\\put(52.00,");
    check(tracks_a <= MAX_ENTRIES && tracks_b <= MAX_ENTRIES, "a side writes more than 30 track lines");
    const int rows = dotted_rules + 1;
    check((tracks_a > 10 || tracks_b > 10) ? rows == (tracks_a > tracks_b ? tracks_a : tracks_b) : rows == 10,
          "row count does not fit the longer side");
}

// The data file as the file input layer reads it, with comment and blank lines in front so that
// the layer's first block ends `shift` bytes into the data.
std::FILE* open_shifted_file(const std::uint8_t* data, std::size_t size, std::size_t shift, unsigned char*& bytes) {
    const std::size_t padding = INPUT_BLOCK_SIZE - shift;
    bytes = static_cast<unsigned char*>(std::malloc(padding + size + 1));
    std::size_t at = 0;
    while (padding - at >= 255) {
        bytes[at] = '%';
        std::memset(bytes + at + 1, 'x', 253);
        bytes[at + 254] = '\n';
        at += 255;
    }
    if (padding - at == 1) {
        bytes[at++] = '\n';
    } else if (padding - at >= 2) {
        bytes[at] = '%';
        std::memset(bytes + at + 1, 'x', padding - at - 2);
        at = padding;
        bytes[at - 1] = '\n';
    }
    if (size > 0) std::memcpy(bytes + padding, data, size);
    return fmemopen(bytes, padding + size, "rb");
}

// Follows the pieces that the input layer hands out and holds each against the bytes of the data
// file taken one at a time: CR bytes dropped, a piece ending after its line feed or at 255 bytes.
struct PieceCheck {
    const std::uint8_t* data;
    std::size_t size;  // up to the first Ctrl-Z
    std::size_t at;
};

void check_piece(void* context, const char* bytes, int length) {
    PieceCheck& c = *static_cast<PieceCheck*>(context);
    int got = 0;
    while (c.at < c.size && got < LINE_SIZE - 1) {
        const std::uint8_t byte = c.data[c.at++];
        if (byte == CR) continue;
        check(got < length && static_cast<std::uint8_t>(bytes[got]) == byte, "piece differs from the data file");
        ++got;
        if (byte == '\n') break;
    }
    check(got == length && length > 0, "piece of the wrong length");
    check(bytes[length] == '\0', "piece not NUL-terminated");
}

// Each value line that a directive takes: a known directive, a place within the record's limits
// (30 entries a side, two title slots), and a text of at most 255 bytes.
void check_value_line(void*, const ValueLine& line) {
    check(line.text != nullptr && std::strlen(line.text) <= LINE_SIZE - 1, "value line too long");
    check(line.result == READ_END || line.result == READ_LINE || line.result == READ_STAR, "value line's result");
    check(line.result != READ_END || line.text[0] == '\0', "value line at the end of the file");
    switch (line.letter) {
    case 'A':
    case 'B': check(line.index >= 0 && line.index < MAX_ENTRIES, "list entry beyond 30"); break;
    case 'T': check(line.index == 0 || line.index == 1, "title slot beyond two"); break;
    case 'D':
    case 'I':
    case 'N':
    case 'S': check(line.index == 0, "single-line directive read more than one line"); break;
    case 'P': check(line.index >= 0, "settings line's place"); break;
    default: fail("value line of no directive");
    }
}

void watch_pieces(InputStream& in, InputObserver& observer, PieceCheck& pieces, const std::uint8_t* data,
                  std::size_t size) {
    const void* ctrl_z = size > 0 ? std::memchr(data, CTRL_Z, size) : nullptr;
    pieces = PieceCheck{data, ctrl_z != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(ctrl_z) - data) : size, 0};
    observer = InputObserver{&pieces, check_piece, check_value_line};
    in.observer = &observer;
}

// After the whole file: every byte before the Ctrl-Z went into a piece, save trailing CRs.
void check_all_pieces(PieceCheck& pieces) {
    while (pieces.at < pieces.size && pieces.data[pieces.at] == CR) ++pieces.at;
    check(pieces.at == pieces.size, "bytes of the data file never handed out");
}

// Reads the same bytes through two streams in step, one handing out views where it can and one
// copying every line, and holds each pair of lines to be the same.
void compare_views_and_copies(InputStream& views, InputStream& copies) {
    copies.copy_lines = true;
    for (;;) {
        DataLine view, copy;
        const ReadResult view_result = read_data_line(views, view);
        const ReadResult copy_result = read_data_line(copies, copy);
        check(view_result == copy_result, "a view and a copy give other results");
        const bool same_text =
            view.length == copy.length && std::memcmp(view.text, copy.text, static_cast<std::size_t>(view.length)) == 0;
        check(same_text, "a view and a copy give other texts");
        check(view.align == copy.align && view.unnumbered == copy.unnumbered, "a view and a copy give other options");
        check(view.length >= 0 && view.length <= LINE_SIZE - 1 && view.room >= view.length, "a view's length");
        if (view_result == READ_END) break;
    }
    check(views.failed == copies.failed, "a view and a copy end otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static char document[DOCUMENT_SIZE];
    static InputStream in;
    TexWriter out;

    InputObserver observer;
    PieceCheck pieces;

    open_input_memory(in, data, size);
    watch_pieces(in, observer, pieces, data, size);
    open_tex_memory(out, document, sizeof document);
    check(convert_label(in, ARGUMENT, out), "reading from memory failed");
    check(in.left == 0, "input not read to its end");
    check_all_pieces(pieces);
    check(!out.memory_full, "document larger than the memory sink");
    const std::size_t length = out.memory_used;
    check_document(document, length);

    // The hash picks the placements below, so that each input tries a few of them.
    const std::uint32_t hash = input_hash(data, size);

    // Unwatched, the reader hands out views: line by line and as a whole document, they give
    // what the copies gave. The file layer, with a small block, moves the block's ends across
    // the lines and the tiles.
    static InputStream copies;
    open_input_memory(in, data, size);
    open_input_memory(copies, data, size);
    compare_views_and_copies(in, copies);
    static unsigned char small_block[512];
    {
        std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        check(size == 0 || file != nullptr, "fmemopen");
        if (file != nullptr) {
            open_input_file(in, file, small_block, 1 + (hash >> 3) % sizeof small_block);
            open_input_memory(copies, data, size);
            compare_views_and_copies(in, copies);
            std::fclose(file);
        }
    }
    static char viewed[DOCUMENT_SIZE];
    open_input_memory(in, data, size);
    open_tex_memory(out, viewed, sizeof viewed);
    check(convert_label(in, ARGUMENT, out), "reading from memory failed");
    check(out.memory_used == length && std::memcmp(viewed, document, length) == 0,
          "views give another document than copies");

    // The same bytes through the file input layer and the file sink give the same document.
    // Filling a block costs a whole block of reading: let one input in 64 cross a block end.
    std::size_t shift = INPUT_BLOCK_SIZE;
    if (hash % 64 == 0) shift = (hash >> 6) % ((size < INPUT_BLOCK_SIZE ? size : INPUT_BLOCK_SIZE) + 1);
    unsigned char* bytes = nullptr;
    std::FILE* input = open_shifted_file(data, size, shift, bytes);
    check(input != nullptr, "fmemopen");
    char* written = nullptr;
    std::size_t written_size = 0;
    std::FILE* output = open_memstream(&written, &written_size);
    check(output != nullptr, "open_memstream");
    static unsigned char block[INPUT_BLOCK_SIZE];
    open_input_file(in, input, block, sizeof block);
    const std::size_t padding = INPUT_BLOCK_SIZE - shift;
    watch_pieces(in, observer, pieces, bytes, padding + size);
    open_tex_file(out, output);
    check(convert_label(in, ARGUMENT, out), "reading from a file failed");
    check(in.left == 0 && in.at_end && !in.failed, "file not read to its end");
    check_all_pieces(pieces);
    check(std::fclose(output) == 0, "closing the memory stream");
    std::fclose(input);
    check(written_size == length && std::memcmp(written, document, length) == 0,
          "file layers give another document than memory");
    std::free(written);
    std::free(bytes);

    // A memory sink too small for the document stays within its bytes, says so, and keeps the
    // document up to the first piece that did not fit.
    const std::size_t small_size = (hash >> 8) % (length + 2);
    char* small = new char[small_size];
    open_input_memory(in, data, size);
    open_tex_memory(out, small, small_size);
    check(convert_label(in, ARGUMENT, out), "reading from memory failed");
    check(out.memory_full == (length >= small_size), "memory_full does not tell whether the document fit");
    if (small_size > 0) {
        check(out.memory_used < small_size && std::strlen(small) == out.memory_used, "memory sink lost its NUL");
        check(std::memcmp(small, document, out.memory_used) == 0, "memory sink holds no prefix of the document");
        if (!out.memory_full) check(out.memory_used == length, "memory sink dropped text without saying so");
    }
    delete[] small;

    // The output name from an argument of the first bytes, in a buffer of exactly its size.
    std::size_t argument_length = 0;
    while (argument_length < size && argument_length < 16 && data[argument_length] != 0) ++argument_length;
    char* argument = new char[argument_length + 1];
    if (argument_length > 0) std::memcpy(argument, data, argument_length);
    argument[argument_length] = '\0';
    char* name = new char[argument_length + 1];
    check(!make_output_name(argument, name, argument_length), "output name accepted without room for its NUL");
    check(make_output_name(argument, name, argument_length + 1), "output name refused");
    const std::size_t replaced = argument_length < 3 ? argument_length : 3;
    check(std::strlen(name) == argument_length && std::memcmp(name, argument, argument_length - replaced) == 0 &&
              std::memcmp(name + argument_length - replaced, EXTENSION + 3 - replaced, replaced) == 0,
          "output name");
    delete[] name;
    delete[] argument;
    return 0;
}
