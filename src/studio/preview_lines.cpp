// The data-file lines of the preview's messages.

#include "preview_lines.h"

#include <cstring>
#include <memory>

#include "check/run.h"
#include "convert/convert.h"
#include "convert/utf8.h"
#include "label/label.h"

namespace {

// The physical line of each text of the data file, as quarn-check's watching of quarn's reader
// finds them.
void read_text_sources(const std::string& bytes, TextSources& sources) {
    // The CheckRun carries the reader's input, the label data and the sources found so far. It
    // lives only for this call, and the caller gets a copy of its sources at the end.
    const std::unique_ptr<CheckRun> run(new CheckRun());
    open_input_memory(run->in, bytes.data(), bytes.size());
    init_label_data(run->data);
    // The input holds this observer by address, so it has to outlive the reading loop. It is taken
    // off the input again before it goes out of scope.
    const InputObserver watching = watch_observer(*run);
    run->in.observer = &watching;
    // The line's view lasts only until the directive reads its value lines: the watching keeps
    // a copy of its text.
    DataLine read;
    char line[LINE_SIZE];
    while (read_data_line(run->in, read) != READ_END) {
        // The view comes with a length, so the end mark is set by hand at index read.length. This
        // needs read.length to be at most LINE_SIZE - 1.
        std::memcpy(line, read.text, static_cast<std::size_t>(read.length));
        line[read.length] = '\0';
        // The begin and end calls must enclose apply_directive and get the same text, because the
        // directive may read further value lines in between.
        begin_directive_line(*run, line);
        apply_directive(run->in, run->data, read);
        end_directive_line(*run, line);
    }
    // The watching is closed before its sources are copied out, so that what it settles at the end
    // is in the copy.
    finish_watch(*run);
    run->in.observer = nullptr;
    sources = run->sources;
}

// The line that gave the boxed text `box`; 0 for the fixed texts (a side's letter, the stamp).
long source_of_box(const BoxedText& box, const TextSources& sources) {
    // The order is that of a data field box's index: 0 is the date, 1 the bias, 2 the nr and 3 the
    // source.
    const long data_lines[4] = {sources.date_line, sources.bias_line, sources.nr_line, sources.source_line};
    switch (box.kind) {
    case BOX_DATA_FIELD: return box.index >= 0 && box.index < 4 ? data_lines[box.index] : 0;
    case BOX_TITLE_LINE: return box.index >= 0 && box.index < 2 ? sources.title_line[box.index] : 0;
    case BOX_TRACK:
        return box.side >= 0 && box.side < 2 && box.index >= 0 && box.index < MAX_ENTRIES
                   ? sources.entry_line[box.side][box.index]
                   : 0;
    case BOX_SEAL_TITLE: return sources.title_line[0];
    case BOX_SEAL_MARK: return sources.nr_line;
    case BOX_SIDE_LETTER:
    case BOX_STAMP: return 0;
    }
    return 0;
}

// Line `number` (from 1) of `text`, without its line end; empty past the end.
std::string line_of(const std::string& text, long number) {
    std::size_t start = 0;
    for (long at = 1; at < number; ++at) {
        start = text.find('\n', start);
        if (start == std::string::npos) return std::string();
        ++start;
    }
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A file with CRLF ends leaves the '\r' before the break, and it is no part of the text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

long document_line_of_error(const std::string& error) {
    // Takes the first line that begins with "l." and a digit: "! Undefined control sequence.\nl.42
    // \foo" gives 42.
    std::size_t start = 0;
    while (start < error.size()) {
        std::size_t end = error.find('\n', start);
        if (end == std::string::npos) end = error.size();
        if (end - start > 2 && error[start] == 'l' && error[start + 1] == '.' && error[start + 2] >= '0' &&
            error[start + 2] <= '9') {
            long number = 0;
            // The bound stops the number at nine digits, so it stays within a 32-bit long.
            for (std::size_t i = start + 2; i < end && error[i] >= '0' && error[i] <= '9' && number < 100000000; ++i)
                number = number * 10 + (error[i] - '0');
            return number;
        }
        start = end + 1;
    }
    return 0;
}

long data_line_of_document_line(const std::string& bytes, const std::string& document, long document_line) {
    if (document_line <= 0) return 0;
    const std::string line = line_of(document, document_line);
    if (line.empty()) return 0;
    const std::unique_ptr<Label> label(new Label());
    read_label_bytes(bytes, *label);
    const std::unique_ptr<TextSources> sources(new TextSources());
    read_text_sources(bytes, *sources);
    long found = 0;
    std::size_t longest = 0;
    for (int b = 0; b < label->boxes.count; ++b) {
        const BoxedText& box = label->boxes.boxes[b];
        const std::size_t length = std::strlen(box.text);
        const long source = source_of_box(box, *sources);
        // Only a strictly longer text replaces the one found, so of "A" and "A Side" on one line
        // the second wins, and of equal lengths the first box stays.
        if (length == 0 || length <= longest || source == 0) continue;
        if (line.find(box.text) == std::string::npos) continue;
        found = source;
        longest = length;
    }
    return found;
}

long data_line_with_character(const std::string& bytes, char32_t character) {
    std::string wanted;
    append_utf8(wanted, character);
    long number = 1;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // Splitting the raw bytes at '\n' is sound in Shift-JIS, where a second byte is never
        // below 0x40.
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::size_t unknown = 0;
        if (cp932_to_utf8(bytes.substr(start, end - start), unknown).find(wanted) != std::string::npos) return number;
        ++number;
        start = end + 1;
    }
    return 0;
}

long data_line_with_unprinted_character(const std::string& bytes) {
    const std::unique_ptr<Label> label(new Label());
    read_label_bytes(bytes, *label);
    const std::unique_ptr<TextSources> sources(new TextSources());
    read_text_sources(bytes, *sources);
    for (int b = 0; b < label->boxes.count; ++b) {
        const BoxedText& box = label->boxes.boxes[b];
        const long source = source_of_box(box, *sources);
        if (source == 0) continue;
        const unsigned char* text = reinterpret_cast<const unsigned char*>(box.text);
        // The walk the Japanese TeX takes: a pair where a lead byte has a second byte, else
        // single bytes.
        for (std::size_t i = 0; text[i] != '\0'; ++i) {
            // At the last byte text[i + 1] is the closing NUL, which is no trail byte, so the walk
            // does not run past the end.
            if (!is_sjis_pair_lead(text[i]) || !is_sjis_trail(text[i + 1])) continue;
            if (!sjis_code_prints_as_meant(text[i], text[i + 1])) return source;
            // Steps over the second byte so that it is not taken for a lead: 83 83 41 is the pair
            // 83 83 and then 41, not a pair 83 41.
            ++i;
        }
    }
    return 0;
}
