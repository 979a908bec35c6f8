// Reads arbitrary bytes as quarn-studio's text and an edit of it: the first five bytes pick the
// edit (its kind, side, row, target place and part), the bytes up to the next NUL are its value,
// the rest is the text. Checks what must hold whatever the input: every span of the form lies in
// its line, every finding and problem names a line of the text, the encoding of a text it calls
// writable reads back to the text; an edit that is made gives a text that reads again, an edit
// of a value leaves the lists of a writable text as long as they were, and a title, date or track text set to plain
// words reads back as those words. Built as a libFuzzer
// target, and as a replay program that the test suite runs over the seeds.
#include <algorithm>
#include <cstdint>
#include <string>

#include "studio/model.h"

#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_studio_model_fuzz";

namespace {

long count_lines(const std::string& text) {
    long lines = 1;
    for (const char c : text) lines += c == '\n';
    return lines;
}

// The characters of line `line` (from 1) as the model counts them, each invalid byte one; -1
// when the text has no such line.
long line_characters(const std::string& text, long line) {
    long at = 1;
    std::size_t start = 0;
    while (at < line) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos) return -1;
        start = feed + 1;
        ++at;
    }
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    long count = 0;
    for (std::size_t pos = start; pos < end; ++count) {
        unsigned long code_point;
        std::size_t length;
        read_utf8(bytes + pos, end - pos, code_point, length);
        pos += length;
    }
    return count;
}

void check_span(const std::string& text, const TextSpan& span) {
    if (span.line == 0) return;
    const long length = line_characters(text, span.line);
    check(length >= 0, "a span on a line the text does not have");
    check(span.start >= 0 && span.start <= span.end && span.end <= length, "a span outside its line");
}

Inspection check_inspection(const std::string& text) {
    const Inspection inspection = inspect_text(text, "");
    const long lines = count_lines(text);
    for (const FormField& f : inspection.fields) check_span(text, f.span);
    for (const auto& side : inspection.sides) {
        check(side.size() <= 30, "a side of more than 30 rows");
        for (const TrackRow& row : side) check_span(text, row.span);
    }
    for (const TextFinding& f : inspection.findings) {
        check(f.line >= 0 && f.line <= lines + 1, "a finding on a line the text does not have");
        check(is_valid_utf8(f.message), "a finding is not UTF-8");
    }
    for (const TextProblem& p : inspection.encoded.errors) check(p.line >= 0 && p.line <= lines, "an error off the text");
    return inspection;
}

bool is_plain_words(const std::string& value) {
    if (value.empty() || value.front() == ' ' || value.back() == ' ') return false;
    for (const char c : value) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        if (!letter) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5 || size > 64 * 1024) return 0;
    TextEdit edit;
    edit.kind = static_cast<TextEdit::Kind>(data[0] % 6);
    edit.side = data[1] % 3;
    edit.row = data[2] % 33;
    edit.to_side = data[3] % 2;
    edit.to = data[3] / 2 % 33;
    static const char* const PARTS[] = {"text", "time", "align"};
    static const char* const FIELDS[] = {"title1", "title2",    "date",      "bias",      "nr",        "source",     "numbering",
                                         "list_size", "title_size", "seal_size", "case_kind", "seal_width", "seal_height"};
    edit.part = PARTS[data[4] % 3];
    edit.field = FIELDS[data[4] % 13];
    const std::string rest(reinterpret_cast<const char*>(data) + 5, size - 5);
    const std::size_t nul = rest.find('\0');
    edit.value = nul == std::string::npos ? rest : rest.substr(0, nul);
    const std::string text = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

    const Inspection before = check_inspection(text);
    // A text written without a word from the conversion opens as it was typed (bytes that
    // happen to be UTF-8 too open as UTF-8 text, with the reason that says so, and are not
    // compared). Two characters that CP932 writes with one code (U+00A3 and U+FFE1) come back
    // as the one it reads, with no warning, as quarn-convert(1) says: the same number of
    // characters, written as the same bytes.
    if (before.encoded.ok && before.encoded.warnings.empty() && text.find('\r') == std::string::npos &&
        !has_utf8_bom(text.data(), text.size())) {
        const OpenedText back = open_data_text(before.encoded.bytes);
        bool same_codes = count_lines(back.text) == count_lines(text) &&
                          encode_data_text(back.text, "").bytes == before.encoded.bytes;
        for (long line = 1; same_codes && line <= count_lines(text); ++line) {
            same_codes = line_characters(back.text, line) == line_characters(text, line);
        }
        check(back.read_only || !back.reason.empty() || back.text == text || same_codes,
              "a writable text opens otherwise than it was typed");
    }
    std::string result, error;
    if (!apply_edit(text, edit, result, error)) {
        check(!error.empty(), "an edit refused without a reason");
        return 0;
    }
    const Inspection after = check_inspection(result);
    // A Ctrl-Z ends the file for quarn: an edit of its line brings back what follows it.
    // A text that cannot be written is read with its faults as '?': what stands for it is not
    // the text, and a new fault can change it.
    const bool ends_early = text.find('\x1A') != std::string::npos;
    const bool writable = before.encoded.ok && after.encoded.ok;
    if (!ends_early && writable && (edit.kind == TextEdit::set_field || edit.kind == TextEdit::set_track || edit.kind == TextEdit::set_tape)) {
        for (int side = 0; side < 2; ++side) {
            check(after.sides[side].size() == before.sides[side].size(), "an edit of a value changed a list's length");
        }
    }
    // quarn drops every CR byte before it reads a line: the reader's line is not the editor's.
    if (!is_plain_words(edit.value) || text.find('\r') != std::string::npos) return 0;
    if (edit.kind == TextEdit::set_field && edit.field.compare(0, 5, "title") != 0 && edit.field != "date") return 0;
    if (edit.kind == TextEdit::set_field) {
        for (const FormField& f : after.fields) {
            // Blanks that stood before a comment stay there.
            if (f.id == edit.field) {
                check(f.value.compare(0, edit.value.size(), edit.value) == 0 &&
                          f.value.find_first_not_of(' ', edit.value.size()) == std::string::npos,
                      "a field set to plain words reads back otherwise");
            }
        }
    } else if (edit.kind == TextEdit::set_track && edit.part == "text") {
        const auto& side = after.sides[edit.side];
        check(static_cast<std::size_t>(edit.row) < side.size(), "a track set lost its row");
        const std::string& shown = side[static_cast<std::size_t>(edit.row)].text;
        check(shown.compare(0, edit.value.size(), edit.value) == 0, "a track set to plain words reads back otherwise");
    }
    return 0;
}
