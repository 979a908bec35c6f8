// Runs quarn-convert's two conversions on arbitrary bytes and checks what must hold whatever the
// input: errors and output exclude each other, the messages are in line order and within the
// file, listed up to their limit and counted past it, a data file has CR LF wherever the text had
// a line end and a warning on each line longer than quarn reads at once, ASCII goes through
// unchanged where it holds nothing that TeX or OT1 would print otherwise, a file found in a wide
// encoding (UTF-16, UTF-32) is one error in both directions, a UTF-8 text is never found in one,
// lines of ASCII in each always are, a text converted without a warning comes back from the data
// file as typed (a character of two CP932 forms as the one CP932 reads), and a data file taken to
// UTF-8 comes back: always without errors, and byte for byte where it holds no character whose
// form is chosen by its neighbours, no spelling, special or half-width kana, no second code of a
// character and no line end but CR LF. Built as a
// libFuzzer target, and as a replay program that the test suite runs over the seeds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/convert.h"
#include "convert/utf8.h"
#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_convert_fuzz";

namespace {

long count_byte(const std::string& text, char byte) {
    long count = 0;
    for (const char c : text) count += c == byte ? 1 : 0;
    return count;
}

// The messages: as many errors as counted, listed up to the limit and counted past it, in line
// order, each within the file's lines; an error names a column, a warning the whole line.
void check_messages(const ConvertResult& result, const std::string& input) {
    const long lines = count_byte(input, '\n') + 1;
    long last_line = 1;
    long errors = 0;
    for (const ConvertMessage& m : result.messages) {
        check(m.line >= last_line && m.line <= lines, "message out of line order or past the file");
        check(m.error ? m.column >= 1 : m.column >= 0, "message column");
        check(!m.text.empty() && m.text.find('\n') == std::string::npos, "message text");
        last_line = m.line;
        errors += m.error ? 1 : 0;
    }
    check(result.messages.size() <= MESSAGE_LIMIT, "more messages listed than the limit");
    check(result.unlisted_errors + result.unlisted_warnings == 0 || result.messages.size() == MESSAGE_LIMIT,
          "messages counted but not listed below the limit");
    check(errors + result.unlisted_errors == result.errors, "errors counted otherwise than reported");
    check((result.errors == 0) || result.output.empty(), "output despite errors");
}

// A line end in the text is CR LF in the data file, and each line of the data file longer than
// quarn reads at once, CRs not counted, has a warning.
void check_data_file(const std::string& text, const ConvertResult& result) {
    const std::string& data = result.output;
    check(count_byte(data, '\n') == count_byte(text, '\n'), "line ends lost or added");
    std::size_t message = 0;
    long line = 1, long_lines = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i <= data.size(); ++i) {
        if (i < data.size() && data[i] != '\n') {
            bytes += data[i] != '\r' ? 1 : 0;
            continue;
        }
        if (i < data.size()) check(i > 0 && data[i - 1] == '\r', "LF without CR in the data file");
        bool warned = false;
        while (message < result.messages.size() && result.messages[message].line == line) {
            warned = warned || result.messages[message].text.compare(0, 13, "this line is ") == 0;
            ++message;
        }
        // Past the listed ones, the warnings are only counted.
        if (result.unlisted_warnings == 0 || message < result.messages.size()) {
            check(warned == (bytes > QUARN_LINE_BYTES), "long-line warning missing or wrong");
        }
        long_lines += bytes > QUARN_LINE_BYTES ? 1 : 0;
        bytes = 0;
        ++line;
    }
    long long_warnings = 0;
    for (const ConvertMessage& m : result.messages) long_warnings += m.text.compare(0, 13, "this line is ") == 0;
    check(long_lines == long_warnings || result.unlisted_warnings > 0, "long lines counted otherwise than warned");
    // A text with 0x00 bytes may make a data file whose 0x00 bytes fall as in UTF-16 or UTF-32,
    // which is refused whole; without them it always comes back.
    ConvertResult back;
    check(convert_to_utf8(data, back) || (back.wide != NOT_WIDE && text.find('\0') != std::string::npos),
          "a converted data file is no CP932");
}

bool is_ascii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The text as a data file of ASCII: LF becomes CR LF, a CR already before it stays the line end's.
std::string ascii_data_file(const std::string& text) {
    std::string data;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) data += '\r';
        data += text[i];
    }
    return data;
}

// True when every character of the data file is the code its character is written as, and every
// CR stands right before an LF and every LF right after a CR.
bool is_canonical_data_file(const std::string& data) {
    for (std::size_t i = 0; i < data.size();) {
        const unsigned byte = static_cast<unsigned char>(data[i]);
        if (byte == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n')) return false;
        if (byte == '\n' && (i == 0 || data[i - 1] != '\r')) return false;
        const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        const unsigned code = lead ? byte << 8 | static_cast<unsigned char>(data[i + 1]) : byte;
        if (unicode_to_cp932(cp932_to_unicode(code)) != static_cast<long>(code)) return false;
        i += lead ? 2 : 1;
    }
    return true;
}

// True when `text` holds a byte that a line that prints may spell otherwise: TeX's specials,
// OT1's other glyphs, the start of a spelling, or the ASCII that TeX makes dashes and quotes of.
bool has_spelt_ascii(const std::string& text) {
    // The escapes' characters, by the converter's own table, a command, and TeX's dashes and
    // quotes, which the way back reads as what they print.
    std::size_t count = 0;
    const Escape* table = escapes(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (text.find(table[i].character) != std::string::npos) return true;
    }
    return text.find_first_of("\\-'`") != std::string::npos;
}

// `text` (valid UTF-8) as it comes back from a data file: the byte order mark left out, CR LF as
// LF, and each character with a CP932 code as the character that CP932 reads that code as.
std::string as_it_comes_back(const std::string& text) {
    std::string back;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t pos = has_utf8_bom(text.data(), text.size()) ? 3 : 0; pos < text.size();) {
        unsigned long code_point;
        std::size_t length;
        read_utf8(bytes + pos, text.size() - pos, code_point, length);
        pos += length;
        if (code_point == '\r' && pos < text.size() && text[pos] == '\n') continue;
        const long code = unicode_to_cp932(code_point);
        append_utf8(back, code >= 0 ? cp932_to_unicode(static_cast<unsigned>(code)) : code_point);
    }
    return back;
}

bool has_half_width_kana(const std::string& utf8) {
    // U+FF61-U+FF9F: EF BD A1-BF and EF BE 80-9F.
    for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
        const unsigned char a = utf8[i], b = utf8[i + 1], c = utf8[i + 2];
        if (a == 0xEF && ((b == 0xBD && c >= 0xA1) || (b == 0xBE && c <= 0x9F))) return true;
    }
    return false;
}

bool has_neighbour_chosen(const std::string& utf8) {
    const char* forms[] = {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\xA6"};
    for (const char* form : forms) {
        if (utf8.find(form) != std::string::npos) return true;
    }
    return false;
}

// The characters of `text` (valid UTF-8) in a wide encoding, without a byte order mark.
std::string encode_wide(const std::string& text, std::size_t unit_size, bool big_endian) {
    std::string wide;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t pos = 0; pos < text.size();) {
        unsigned long code_point;
        std::size_t length;
        read_utf8(bytes + pos, text.size() - pos, code_point, length);
        pos += length;
        unsigned long units[2] = {code_point, 0};
        int count = 1;
        if (unit_size == 2 && code_point >= 0x10000) {
            units[0] = 0xD800 + ((code_point - 0x10000) >> 10);
            units[1] = 0xDC00 + ((code_point - 0x10000) & 0x3FF);
            count = 2;
        }
        for (int u = 0; u < count; ++u) {
            for (std::size_t i = 0; i < unit_size; ++i) {
                const std::size_t shift = 8 * (big_endian ? unit_size - 1 - i : i);
                wide += static_cast<char>(units[u] >> shift & 0xFF);
            }
        }
    }
    return wide;
}

// True when the first `count` bytes of `text` (or all) are ASCII text with a line feed among them.
bool starts_as_ascii_lines(const std::string& text, std::size_t count) {
    bool line_feed = false;
    for (std::size_t i = 0; i < text.size() && i < count; ++i) {
        const char c = text[i];
        if (c != '\t' && c != '\n' && c != '\r' && (c < ' ' || c > '~')) return false;
        line_feed = line_feed || c == '\n';
    }
    return line_feed;
}

// A file in a wide encoding is refused whole by both conversions: one error, naming it.
void check_refused(const std::string& input, WideEncoding encoding) {
    const std::string name = wide_encoding_name(encoding);
    ConvertResult to_data, to_text;
    check(!convert_to_data_file(input, to_data) && !convert_to_utf8(input, to_text), "a wide encoding converted");
    for (const ConvertResult* result : {&to_data, &to_text}) {
        check(result->wide == encoding && result->errors == 1 && result->messages.size() == 1, "wide: not one error");
        check(result->messages[0].text.find("this file is " + name + " ") == 0 &&
                  result->messages[0].text.find("iconv -f " + name + " -t UTF-8") != std::string::npos,
              "wide: the error does not name the encoding and the conversion");
    }
}

// The plain-text rule on the input's first line: what it writes holds no '%' (which ends quarn's
// text), no control byte, no '*' at its start (a directive) nor '>' at its end (an option
// block); printable ASCII without TeX's dashes and quotes comes back as it is.
void check_plain_text(const std::string& input) {
    const std::string text = input.substr(0, std::min<std::size_t>(input.find('\n'), 4096));
    ConvertResult result;
    if (!convert_plain_text(text, result)) return;
    const std::string& out = result.output;
    check(out.find('%') == std::string::npos, "plain text: a '%' written");
    for (const char c : out) check(static_cast<unsigned char>(c) >= 0x20, "plain text: a control byte written");
    check(out.empty() || out[0] != '*', "plain text: a directive written");
    check(out.empty() || out.back() != '>', "plain text: an option block written");
    bool ascii = true;
    for (const char c : text) ascii = ascii && c >= ' ' && c <= '~';
    if (ascii && text.find("--") == std::string::npos && text.find("``") == std::string::npos &&
        text.find("''") == std::string::npos) {
        check(data_line_to_utf8(out) == text, "plain text: ASCII not given back as typed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    check_plain_text(input);

    // The bytes as a UTF-8 text.
    ConvertResult to_data;
    const bool converted = convert_to_data_file(input, to_data);
    check(converted == (to_data.errors == 0), "result and errors disagree");
    check_messages(to_data, input);
    bool invalid_reported = false;
    for (const ConvertMessage& m : to_data.messages) {
        invalid_reported = invalid_reported || m.text.compare(0, 13, "invalid UTF-8") == 0;
    }
    const WideText wide = find_wide_encoding(input);
    if (wide.encoding != NOT_WIDE) {
        check_refused(input, wide.encoding);
    } else if (to_data.unlisted_errors == 0) {
        check(invalid_reported == !is_valid_utf8(input), "invalid UTF-8 reported otherwise than found");
    }
    // A UTF-8 text is never taken for a wide one: that needs 0x00 bytes or a mark UTF-8 never has.
    if (is_valid_utf8(input) && input.find('\0') == std::string::npos) {
        check(wide.encoding == NOT_WIDE, "a UTF-8 text taken for a wide encoding");
    }
    // Lines of ASCII in each wide encoding, without a byte order mark, are found and refused.
    if (starts_as_ascii_lines(input, WIDE_SNIFF_BYTES / 2)) {
        const struct {
            WideEncoding encoding;
            std::size_t unit_size;
            bool big_endian;
        } wides[] = {{UTF16_LE, 2, false}, {UTF16_BE, 2, true}, {UTF32_LE, 4, false}, {UTF32_BE, 4, true}};
        for (const auto& w : wides) {
            const std::string encoded = encode_wide(input, w.unit_size, w.big_endian);
            check(find_wide_encoding(encoded).encoding == w.encoding, "lines of ASCII in a wide encoding not found");
            check_refused(encoded, w.encoding);
        }
    }
    if (looks_like_utf8(input.data(), input.size()) && !has_utf8_bom(input.data(), input.size())) {
        check(is_valid_utf8(input), "taken for UTF-8 but not valid");
    }
    if (converted) check_data_file(input, to_data);
    if (is_ascii(input) && wide.encoding == NOT_WIDE) {
        check(converted, "ASCII refused");
        if (!has_spelt_ascii(input)) check(to_data.output == ascii_data_file(input), "ASCII changed");
    }
    // A text converted without a warning comes back as typed.
    if (converted && to_data.messages.empty() && to_data.unlisted_warnings == 0) {
        ConvertResult back;
        if (convert_to_utf8(to_data.output, back)) {
            check(back.output == as_it_comes_back(input), "a text converted without a warning comes back otherwise");
        } else {
            check(back.wide != NOT_WIDE && input.find('\0') != std::string::npos, "a converted data file is no CP932");
        }
    }

    // The bytes as a data file, and back.
    ConvertResult to_text;
    const bool read = convert_to_utf8(input, to_text);
    check(read == (to_text.errors == 0), "result and errors disagree (to UTF-8)");
    check_messages(to_text, input);
    if (read) {
        check(is_valid_utf8(to_text.output), "UTF-8 output is no UTF-8");
        // Only a CR before the line end's CR LF leaves CR LF behind.
        check(count_byte(to_text.output, '\n') == count_byte(input, '\n'), "line ends lost or added (to UTF-8)");
        check(to_text.output.find("\r\n") == std::string::npos || input.find("\r\r\n") != std::string::npos,
              "CR LF in the UTF-8 output");
        ConvertResult again;
        check(convert_to_data_file(to_text.output, again) ||
                  (again.wide != NOT_WIDE && input.find('\0') != std::string::npos),
              "a data file's characters do not all come back");
        if (again.wide == NOT_WIDE && !has_neighbour_chosen(to_text.output) && is_canonical_data_file(input) &&
            !has_spelt_ascii(input) && !has_half_width_kana(to_text.output)) {
            check(again.output == input, "round trip changed the data file");
        }
    }
    return 0;
}
