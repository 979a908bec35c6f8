// The two conversions and the substitutions. The table itself is generated (cp932_table.cpp).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "convert.h"
#include "datafile/datafile.h"
#include "utf8.h"

namespace {

// Characters that CP932 lacks (or, for the quotes and the ellipsis, has only in their full-width
// Japanese form), by code point. LaTeX texts are for the OT1 fonts of quarn's document; accents
// that those fonts lack (ogonek, eth, thorn, ...) have no substitution but a suggestion.
const Substitution SUBSTITUTIONS[] = {
    {0x00A0, "~", 0},                      // NO-BREAK SPACE: LaTeX's tie
    {0x00A1, "\\textexclamdown{}", 0},
    {0x00A4, "\\textcurrency{}", 0},
    {0x00A5, nullptr, 0xFFE5},             // YEN SIGN: the full-width one, since 0x5C is the backslash
    {0x00A6, nullptr, 0xFFE4},
    {0x00A9, "\\copyright{}", 0},
    {0x00AA, "\\textordfeminine{}", 0},
    {0x00AD, "\\-", 0},                    // SOFT HYPHEN: LaTeX's discretionary hyphen
    {0x00AE, "\\textregistered{}", 0},
    {0x00AF, nullptr, 0xFFE3},
    {0x00B2, "\\texttwosuperior{}", 0},
    {0x00B3, "\\textthreesuperior{}", 0},
    {0x00B5, nullptr, 0x03BC},             // MICRO SIGN: the Greek mu
    {0x00B7, nullptr, 0x30FB},             // MIDDLE DOT: the katakana middle dot
    {0x00B9, "\\textonesuperior{}", 0},
    {0x00BA, "\\textordmasculine{}", 0},
    {0x00BC, "\\textonequarter{}", 0},
    {0x00BD, "\\textonehalf{}", 0},
    {0x00BE, "\\textthreequarters{}", 0},
    {0x00BF, "\\textquestiondown{}", 0},
    {0x00C0, "\\`{A}", 0},
    {0x00C1, "\\'{A}", 0},
    {0x00C2, "\\^{A}", 0},
    {0x00C3, "\\~{A}", 0},
    {0x00C4, "\\\"{A}", 0},
    {0x00C5, "{\\AA}", 0},
    {0x00C6, "{\\AE}", 0},
    {0x00C7, "\\c{C}", 0},
    {0x00C8, "\\`{E}", 0},
    {0x00C9, "\\'{E}", 0},
    {0x00CA, "\\^{E}", 0},
    {0x00CB, "\\\"{E}", 0},
    {0x00CC, "\\`{I}", 0},
    {0x00CD, "\\'{I}", 0},
    {0x00CE, "\\^{I}", 0},
    {0x00CF, "\\\"{I}", 0},
    {0x00D1, "\\~{N}", 0},
    {0x00D2, "\\`{O}", 0},
    {0x00D3, "\\'{O}", 0},
    {0x00D4, "\\^{O}", 0},
    {0x00D5, "\\~{O}", 0},
    {0x00D6, "\\\"{O}", 0},
    {0x00D8, "{\\O}", 0},
    {0x00D9, "\\`{U}", 0},
    {0x00DA, "\\'{U}", 0},
    {0x00DB, "\\^{U}", 0},
    {0x00DC, "\\\"{U}", 0},
    {0x00DD, "\\'{Y}", 0},
    {0x00DF, "{\\ss}", 0},
    {0x00E0, "\\`{a}", 0},
    {0x00E1, "\\'{a}", 0},
    {0x00E2, "\\^{a}", 0},
    {0x00E3, "\\~{a}", 0},
    {0x00E4, "\\\"{a}", 0},
    {0x00E5, "{\\aa}", 0},
    {0x00E6, "{\\ae}", 0},
    {0x00E7, "\\c{c}", 0},
    {0x00E8, "\\`{e}", 0},
    {0x00E9, "\\'{e}", 0},
    {0x00EA, "\\^{e}", 0},
    {0x00EB, "\\\"{e}", 0},
    {0x00EC, "\\`{\\i}", 0},               // the accent goes on the dotless i
    {0x00ED, "\\'{\\i}", 0},
    {0x00EE, "\\^{\\i}", 0},
    {0x00EF, "\\\"{\\i}", 0},
    {0x00F1, "\\~{n}", 0},
    {0x00F2, "\\`{o}", 0},
    {0x00F3, "\\'{o}", 0},
    {0x00F4, "\\^{o}", 0},
    {0x00F5, "\\~{o}", 0},
    {0x00F6, "\\\"{o}", 0},
    {0x00F8, "{\\o}", 0},
    {0x00F9, "\\`{u}", 0},
    {0x00FA, "\\'{u}", 0},
    {0x00FB, "\\^{u}", 0},
    {0x00FC, "\\\"{u}", 0},
    {0x00FD, "\\'{y}", 0},
    {0x00FF, "\\\"{y}", 0},
    {0x0100, "\\={A}", 0},
    {0x0101, "\\={a}", 0},
    {0x0102, "\\u{A}", 0},
    {0x0103, "\\u{a}", 0},
    {0x0106, "\\'{C}", 0},
    {0x0107, "\\'{c}", 0},
    {0x0108, "\\^{C}", 0},
    {0x0109, "\\^{c}", 0},
    {0x010A, "\\.{C}", 0},
    {0x010B, "\\.{c}", 0},
    {0x010C, "\\v{C}", 0},
    {0x010D, "\\v{c}", 0},
    {0x010E, "\\v{D}", 0},
    {0x010F, "\\v{d}", 0},
    {0x0112, "\\={E}", 0},
    {0x0113, "\\={e}", 0},
    {0x0114, "\\u{E}", 0},
    {0x0115, "\\u{e}", 0},
    {0x0116, "\\.{E}", 0},
    {0x0117, "\\.{e}", 0},
    {0x011A, "\\v{E}", 0},
    {0x011B, "\\v{e}", 0},
    {0x011C, "\\^{G}", 0},
    {0x011D, "\\^{g}", 0},
    {0x011E, "\\u{G}", 0},
    {0x011F, "\\u{g}", 0},
    {0x0120, "\\.{G}", 0},
    {0x0121, "\\.{g}", 0},
    {0x0122, "\\c{G}", 0},
    {0x0123, "\\c{g}", 0},
    {0x0124, "\\^{H}", 0},
    {0x0125, "\\^{h}", 0},
    {0x0128, "\\~{I}", 0},
    {0x0129, "\\~{\\i}", 0},
    {0x012A, "\\={I}", 0},
    {0x012B, "\\={\\i}", 0},
    {0x012C, "\\u{I}", 0},
    {0x012D, "\\u{\\i}", 0},
    {0x0130, "\\.{I}", 0},
    {0x0131, "{\\i}", 0},
    {0x0132, "IJ", 0},
    {0x0133, "ij", 0},
    {0x0134, "\\^{J}", 0},
    {0x0135, "\\^{\\j}", 0},
    {0x0136, "\\c{K}", 0},
    {0x0137, "\\c{k}", 0},
    {0x0139, "\\'{L}", 0},
    {0x013A, "\\'{l}", 0},
    {0x013B, "\\c{L}", 0},
    {0x013C, "\\c{l}", 0},
    {0x013D, "\\v{L}", 0},
    {0x013E, "\\v{l}", 0},
    {0x0141, "{\\L}", 0},
    {0x0142, "{\\l}", 0},
    {0x0143, "\\'{N}", 0},
    {0x0144, "\\'{n}", 0},
    {0x0145, "\\c{N}", 0},
    {0x0146, "\\c{n}", 0},
    {0x0147, "\\v{N}", 0},
    {0x0148, "\\v{n}", 0},
    {0x014C, "\\={O}", 0},
    {0x014D, "\\={o}", 0},
    {0x014E, "\\u{O}", 0},
    {0x014F, "\\u{o}", 0},
    {0x0150, "\\H{O}", 0},
    {0x0151, "\\H{o}", 0},
    {0x0152, "{\\OE}", 0},
    {0x0153, "{\\oe}", 0},
    {0x0154, "\\'{R}", 0},
    {0x0155, "\\'{r}", 0},
    {0x0156, "\\c{R}", 0},
    {0x0157, "\\c{r}", 0},
    {0x0158, "\\v{R}", 0},
    {0x0159, "\\v{r}", 0},
    {0x015A, "\\'{S}", 0},
    {0x015B, "\\'{s}", 0},
    {0x015C, "\\^{S}", 0},
    {0x015D, "\\^{s}", 0},
    {0x015E, "\\c{S}", 0},
    {0x015F, "\\c{s}", 0},
    {0x0160, "\\v{S}", 0},
    {0x0161, "\\v{s}", 0},
    {0x0162, "\\c{T}", 0},
    {0x0163, "\\c{t}", 0},
    {0x0164, "\\v{T}", 0},
    {0x0165, "\\v{t}", 0},
    {0x0168, "\\~{U}", 0},
    {0x0169, "\\~{u}", 0},
    {0x016A, "\\={U}", 0},
    {0x016B, "\\={u}", 0},
    {0x016C, "\\u{U}", 0},
    {0x016D, "\\u{u}", 0},
    {0x016E, "\\r{U}", 0},
    {0x016F, "\\r{u}", 0},
    {0x0170, "\\H{U}", 0},
    {0x0171, "\\H{u}", 0},
    {0x0174, "\\^{W}", 0},
    {0x0175, "\\^{w}", 0},
    {0x0176, "\\^{Y}", 0},
    {0x0177, "\\^{y}", 0},
    {0x0178, "\\\"{Y}", 0},
    {0x0179, "\\'{Z}", 0},
    {0x017A, "\\'{z}", 0},
    {0x017B, "\\.{Z}", 0},
    {0x017C, "\\.{z}", 0},
    {0x017D, "\\v{Z}", 0},
    {0x017E, "\\v{z}", 0},
    {0x02BC, "'", 0},                      // MODIFIER LETTER APOSTROPHE
    {0x2002, "\\enspace{}", 0},
    {0x2003, "\\quad{}", 0},
    {0x2009, "\\,", 0},
    {0x200B, "", 0},                       // ZERO WIDTH SPACE: nothing to print
    {0x2011, "-", 0},
    {0x2012, "--", 0},
    {0x2013, "--", 0},                     // EN DASH
    {0x2014, "---", 0x2015},               // EM DASH: JIS's dash, which CP932 reads as U+2015
    {0x2018, "`", 0x2018},
    {0x2019, "'", 0x2019},
    {0x201A, ",", 0},
    {0x201C, "``", 0x201C},
    {0x201D, "''", 0x201D},
    {0x201E, ",,", 0},
    {0x2022, "$\\bullet$", 0},
    {0x2026, "\\ldots{}", 0x2026},
    {0x203E, nullptr, 0xFFE3},
    {0x2044, "/", 0},
    {0x20AC, "\\texteuro{}", 0},
    {0x2122, "\\texttrademark{}", 0},
    {0xFE0E, "", 0},                       // variation selectors: they only choose a glyph
    {0xFE0F, "", 0},
    {0xFEFF, "", 0},                       // ZERO WIDTH NO-BREAK SPACE (a byte order mark within)
};

struct Suggestion {
    unsigned long code_point;
    const char* advice;
};

// Hints for characters that have neither a code nor a substitution, by code point.
const Suggestion SUGGESTIONS[] = {
    {0x00AB, "write \xE2\x89\xAA or `` instead"},         // ≪
    {0x00BB, "write \xE2\x89\xAB or '' instead"},         // ≫
    {0x00D0, "write D instead"},
    {0x00DE, "write Th instead"},
    {0x00F0, "write d instead"},
    {0x00FE, "write th instead"},
    {0x0104, "write A instead"},
    {0x0105, "write a instead"},
    {0x0110, "write D instead"},
    {0x0111, "write d instead"},
    {0x0118, "write E instead"},
    {0x0119, "write e instead"},
    {0x0126, "write H instead"},
    {0x0127, "write h instead"},
    {0x012E, "write I instead"},
    {0x012F, "write i instead"},
    {0x0138, "write k instead"},
    {0x013F, "write L instead"},
    {0x0140, "write l instead"},
    {0x0149, "write 'n instead"},
    {0x014A, "write N instead"},
    {0x014B, "write n instead"},
    {0x0166, "write T instead"},
    {0x0167, "write t instead"},
    {0x0172, "write U instead"},
    {0x0173, "write u instead"},
    {0x017F, "write s instead"},
    {0x2039, "write \xE3\x80\x88 or ` instead"},          // 〈
    {0x203A, "write \xE3\x80\x89 or ' instead"},          // 〉
    {0x2109, "write \xC2\xB0" "F instead"},               // °F
};

// The end of each kind of message, when nothing better is known.
const char NO_SUGGESTION[] = "leave it out or write it with other characters";
const char COMBINING_ADVICE[] = "write the letter and its accent as one character (NFC)";

template <typename T>
const T* find_by_code_point(const T* table, std::size_t count, unsigned long code_point) {
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (table[middle].code_point < code_point) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < count && table[low].code_point == code_point ? &table[low] : nullptr;
}

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// Lists the message that `describe()` words while fewer than MESSAGE_LIMIT are listed, and only
// counts it after that: the wording is never made for a message that is not shown, but for the
// first error, which says why the input is refused.
template <typename Describe>
void add_message(ConvertResult& result, long line, long column, bool error, Describe describe) {
    if (error) ++result.errors;
    if (result.messages.size() < MESSAGE_LIMIT) {
        result.messages.push_back(ConvertMessage{line, column, error, describe()});
        if (error && result.errors == 1) result.first_error = result.messages.back();
    } else if (error) {
        if (result.errors == 1) result.first_error = ConvertMessage{line, column, true, describe()};
        ++result.unlisted_errors;
    } else {
        ++result.unlisted_warnings;
    }
}

// ---- the wide encodings

// A code unit that a text plausibly holds: the blanks and line ends, printable ASCII and
// Latin-1, and the blocks of the Latin, Greek and Cyrillic letters, the punctuation, arrows,
// symbols and box drawing, the Japanese scripts, the CJK ideographs and the full-width forms.
bool is_text_unit(unsigned long unit) {
    struct Range {
        unsigned long first, last;
    };
    static const Range RANGES[] = {
        {0x0009, 0x000A}, {0x000D, 0x000D}, {0x0020, 0x007E}, {0x00A0, 0x024F}, {0x0370, 0x04FF},
        {0x2000, 0x27BF}, {0x3000, 0x30FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},
        {0xFF00, 0xFFEF},
    };
    for (const Range& range : RANGES) {
        if (unit >= range.first && unit <= range.last) return true;
    }
    return false;
}

bool is_ascii_unit(unsigned long unit) {
    return unit == '\t' || unit == '\n' || unit == '\r' || (unit >= 0x20 && unit <= 0x7E);
}

// What the start of a file reads as in one wide encoding.
struct WideReading {
    std::size_t units;
    std::size_t text_units;   // is_text_unit, a surrogate pair counted as two
    std::size_t ascii_units;
    bool line_feed;
    bool invalid;             // a unit that this encoding never holds
};

unsigned long wide_unit(const std::string& input, std::size_t pos, std::size_t unit_size, bool big_endian) {
    unsigned long unit = 0;
    for (std::size_t i = 0; i < unit_size; ++i) {
        unit = unit << 8 | static_cast<unsigned char>(input[pos + (big_endian ? i : unit_size - 1 - i)]);
    }
    return unit;
}

bool is_surrogate(unsigned long unit, unsigned long first) {
    return unit >= first && unit <= first + 0x3FF;
}

WideReading read_wide(const std::string& input, std::size_t unit_size, bool big_endian) {
    WideReading reading{};
    const std::size_t size = std::min(input.size(), WIDE_SNIFF_BYTES) / unit_size * unit_size;
    for (std::size_t pos = 0; pos < size; pos += unit_size) {
        const unsigned long unit = wide_unit(input, pos, unit_size, big_endian);
        ++reading.units;
        if (unit_size == 2 && is_surrogate(unit, 0xD800)) {
            // A pair is two units of text; a high surrogate cut off by the end of what is read, one.
            const std::size_t next = pos + unit_size;
            if (next == size) {
                ++reading.text_units;
            } else if (is_surrogate(wide_unit(input, next, unit_size, big_endian), 0xDC00)) {
                reading.units += 1;
                reading.text_units += 2;
                pos = next;
            }
            continue;
        }
        if (unit == 0 || unit > 0x10FFFF || (unit_size == 4 && is_surrogate(unit, 0xD800)) ||
            (unit_size == 4 && is_surrogate(unit, 0xDC00))) {
            reading.invalid = true;
        }
        if (is_text_unit(unit)) ++reading.text_units;
        if (is_ascii_unit(unit)) ++reading.ascii_units;
        if (unit == '\n') reading.line_feed = true;
    }
    return reading;
}

// A reading that makes a text: valid throughout, nine in ten units text, and a line feed among
// them, or ASCII throughout (a file of one short line, "*T" without its line end).
bool makes_text(const WideReading& reading) {
    return reading.units > 0 && !reading.invalid && reading.text_units * 10 >= reading.units * 9 &&
           (reading.line_feed || (reading.units >= 2 && reading.ascii_units == reading.units));
}

// The order of the bytes in a unit of `unit_size` that makes `input` a text: `little` or `big`,
// the one with more text where both do, NOT_WIDE where neither does.
WideEncoding find_unit_order(const std::string& input, std::size_t unit_size, WideEncoding little, WideEncoding big) {
    const WideReading as_little = read_wide(input, unit_size, false);
    const WideReading as_big = read_wide(input, unit_size, true);
    const bool little_text = makes_text(as_little), big_text = makes_text(as_big);
    if (little_text && (!big_text || as_little.text_units >= as_big.text_units)) return little;
    return big_text ? big : NOT_WIDE;
}

// ---- UTF-8 to the data file

// One unit of a line of the UTF-8 text: a character, or a fault of the encoding.
struct Unit {
    Utf8Step step;
    unsigned long code_point;
    std::size_t offset;     // in the whole input
    std::size_t length;
};

Unit read_unit(const std::string& input, std::size_t pos, std::size_t end) {
    Unit unit;
    unit.offset = pos;
    unit.step = read_utf8(reinterpret_cast<const unsigned char*>(input.data()) + pos, end - pos, unit.code_point,
                          unit.length);
    return unit;
}

bool is_blank(unsigned long code_point) {
    return code_point == ' ' || code_point == '\t' || code_point == 0x00A0;
}

// Latin text: printable ASCII, and the Latin letters of U+00C0-U+024F.
bool is_latin(const Unit& unit) {
    if (unit.step != UTF8_CHARACTER) return false;
    const unsigned long c = unit.code_point;
    return (c > ' ' && c < 0x7F) || (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7);
}

bool is_contextual(const Unit& unit) {
    if (unit.step != UTF8_CHARACTER) return false;
    const Substitution* s = find_substitution(unit.code_point);
    return s != nullptr && s->latex != nullptr && s->character != 0;
}

bool is_passed_over(const Unit& unit) {
    return (unit.step == UTF8_CHARACTER && is_blank(unit.code_point)) || is_contextual(unit);
}

// Whether the characters of a line stand beside Latin text: the nearest character before or
// after, blanks and the neighbour-chosen characters passed over, is Latin. The one after is
// looked for only from past the last one found, so a long run of dashes is read once, and no
// line is held in memory character by character.
struct Neighbours {
    bool latin_before;          // the last character that is not passed over is Latin
    std::size_t next_offset;    // where the next one after was last found (the line's end for none)
    bool next_latin;
    bool next_known;
};

bool is_beside_latin(const std::string& input, const Unit& unit, std::size_t end, Neighbours& near) {
    if (near.latin_before) return true;
    const std::size_t after = unit.offset + unit.length;
    if (!near.next_known || near.next_offset < after) {
        std::size_t pos = after;
        Unit next{};
        while (pos < end) {
            next = read_unit(input, pos, end);
            if (!is_passed_over(next)) break;
            pos += next.length;
        }
        near.next_offset = pos;
        near.next_latin = pos < end && is_latin(next);
        near.next_known = true;
    }
    return near.next_latin;
}

std::string hex_bytes(const std::string& input, std::size_t offset, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) text += ' ';
        text += format("0x%02X", static_cast<unsigned char>(input[offset + i]));
    }
    return text;
}

std::string describe_invalid(const std::string& input, const Unit& unit) {
    const unsigned lead = static_cast<unsigned char>(input[unit.offset]);
    const std::string bytes = hex_bytes(input, unit.offset, unit.length);
    const unsigned long offset = static_cast<unsigned long>(unit.offset);
    switch (unit.step) {
    case UTF8_STRAY:
        return format("invalid UTF-8 at byte offset %lu: the byte 0x%02X continues no character", offset, lead);
    case UTF8_BAD_LEAD:
        return format("invalid UTF-8 at byte offset %lu: the byte 0x%02X begins no UTF-8 character", offset, lead);
    case UTF8_CUT: {
        const unsigned long need = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3, has = unit.length - 1;
        return format("invalid UTF-8 at byte offset %lu: the lead byte 0x%02X needs %lu continuation byte%s and "
                      "has %s", offset, lead, need, need == 1 ? "" : "s",
                      has == 0 ? "none" : format("%lu", has).c_str());
    }
    case UTF8_OVERLONG:
        return format("invalid UTF-8 at byte offset %lu: %s is an overlong form of U+%04lX", offset, bytes.c_str(),
                      unit.code_point);
    case UTF8_SURROGATE:
        return format("invalid UTF-8 at byte offset %lu: %s is the surrogate U+%04lX, which UTF-8 never holds",
                      offset, bytes.c_str(), unit.code_point);
    case UTF8_TOO_HIGH:
        return format("invalid UTF-8 at byte offset %lu: %s is past U+10FFFF, the last code point", offset,
                      bytes.c_str());
    case UTF8_CHARACTER:
        break;
    }
    return std::string();
}

// "U+XXXX 'c' (NAME) has no Shift-JIS form".
std::string describe_lacking(unsigned long code_point) {
    std::string text = format("U+%04lX ", code_point);
    // A C1 control character would upset the terminal; a combining mark shows on the quote.
    if (code_point >= 0xA0) {
        text += '\'';
        append_utf8(text, code_point);
        text += "' ";
    }
    const char* name = character_name(code_point);
    if (name != nullptr) text += format("(%s) ", name);
    return text + "has no Shift-JIS form";
}

std::string describe_missing(unsigned long code_point) {
    std::string text = describe_lacking(code_point) + "; ";
    const char* advice = find_suggestion(code_point);
    if (advice == nullptr && code_point >= 0x0300 && code_point <= 0x036F) advice = COMBINING_ADVICE;
    text += advice != nullptr ? advice : NO_SUGGESTION;
    return text;
}

// What quarn's reader makes of a line's converted bytes: how many it counts (it drops every CR
// before it reads), and where its second piece starts.
struct LineCount {
    std::size_t bytes;
    long cut_column;    // the column whose output holds the first byte past QUARN_LINE_BYTES, 0 for none
    bool cut_halved;    // that byte is not the first of its character's output
};

// Appends the `size` bytes at `bytes`, the output of the character at `column`, to `out` while
// the output is kept (a conversion with errors keeps none), and counts them as quarn reads them.
void append_counted(std::string& out, bool keep, const char* bytes, std::size_t size, long column, LineCount& count) {
    if (keep) out.append(bytes, size);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\r') continue;
        if (count.bytes == QUARN_LINE_BYTES) {
            count.cut_column = column;
            count.cut_halved = i > 0;
        }
        ++count.bytes;
    }
}

// The lines that quarn prints as text, by their number from 1: the value lines that its
// reader hands to every directive but the settings block's, found by the reader itself.
struct TextLines {
    std::vector<bool> printed;
    long lines_before_piece = 0;   // the line ends read before the last piece
    long lines_read = 0;
};

std::vector<bool> find_text_lines(const std::string& bytes) {
    TextLines found;
    InputObserver observer{};
    observer.context = &found;
    observer.piece = [](void* context, const char* piece, int length) {
        TextLines& t = *static_cast<TextLines*>(context);
        t.lines_before_piece = t.lines_read;
        t.lines_read += static_cast<long>(std::count(piece, piece + length, '\n'));
    };
    observer.value_line = [](void* context, const ValueLine& value) {
        TextLines& t = *static_cast<TextLines*>(context);
        if (value.result != READ_LINE || value.letter == 'P') return;
        const std::size_t line = static_cast<std::size_t>(t.lines_before_piece) + 1;
        if (t.printed.size() <= line) t.printed.resize(line + 1, false);
        t.printed[line] = true;
    };
    InputStream in;
    open_input_memory(in, bytes.data(), bytes.size());
    in.observer = &observer;
    std::unique_ptr<LabelData> data(new LabelData);
    read_label_data(in, *data);
    return found.printed;
}

bool is_text_line(const std::vector<bool>& printed, long line) {
    return static_cast<std::size_t>(line) < printed.size() && printed[static_cast<std::size_t>(line)];
}

// The UTF-8 text `input` as quarn's reader sees its lines: the byte order mark left out, and
// every other byte past ASCII an 'x', so that no byte pairs with a line end or a '%'.
std::string line_shape(const std::string& input) {
    std::string shape(input, has_utf8_bom(input.data(), input.size()) ? 3 : 0, std::string::npos);
    for (char& byte : shape) {
        if (static_cast<unsigned char>(byte) >= 0x80) byte = 'x';
    }
    return shape;
}

// The full-width form of the half-width katakana U+FF61-U+FF9F, by code point.
const unsigned short FULL_WIDTH_KANA[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3,
    0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF,
    0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8,
    0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF,
    0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF,
    0x30F3, 0x309B, 0x309C,
};
constexpr unsigned long HALF_WIDTH_VOICED = 0xFF9E;       // ﾞ
constexpr unsigned long HALF_WIDTH_SEMI_VOICED = 0xFF9F;  // ﾟ

bool is_half_width_kana(unsigned long code_point) {
    return code_point >= 0xFF61 && code_point <= 0xFF9F;
}

// The full-width kana `kana` with the voiced or semi-voiced `mark` (U+FF9E, U+FF9F) joined to it,
// or 0 when the two make no single character.
unsigned long join_voiced_mark(unsigned long kana, unsigned long mark) {
    if (mark == HALF_WIDTH_VOICED) {
        if (kana == 0x30A6) return 0x30F4;  // ヴ
        if ((kana >= 0x30AB && kana <= 0x30C1 && (kana - 0x30AB) % 2 == 0) || kana == 0x30C4 || kana == 0x30C6 ||
            kana == 0x30C8)
            return kana + 1;
    }
    if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0) {
        if (mark == HALF_WIDTH_VOICED) return kana + 1;
        if (mark == HALF_WIDTH_SEMI_VOICED) return kana + 2;
    }
    return 0;
}

bool is_ascii_letter(unsigned long c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where a line's comment starts: a '%' that begins the line or follows a blank; `stop` if none
// does before it.
std::size_t find_comment(const std::string& input, std::size_t begin, std::size_t stop) {
    for (std::size_t pos = begin; pos < stop; ++pos) {
        if (input[pos] == '%' && (pos == begin || input[pos - 1] == ' ' || input[pos - 1] == '\t')) return pos;
    }
    return stop;
}

// The UTF-8 line `line` (a data file's, line end left out) with its text's spellings read as the
// characters they print; the comment from the first '%' on and the option block stay as they are.
std::string read_spellings_of_line(const std::string& line) {
    const long block = option_block_start(line.data(), static_cast<long>(line.size()));
    const std::size_t stop = std::min(line.find('%'), block >= 0 ? static_cast<std::size_t>(block) : line.size());
    const std::string text = line.substr(0, stop);
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = read_spelling(text, pos, out);
        if (length > 0) {
            pos += length;
        } else if (text[pos] == '~') {
            // TeX's tie, a blank that does not break: the no-break space that the conversion
            // writes so (a typed '~' is escaped). The catalogue shows it as the blank it is.
            append_utf8(out, 0x00A0);
            ++pos;
        } else if (text[pos] == '\\') {
            // Another command, and its name, as they are: a backslash inside it starts no spelling.
            std::size_t next = pos + 1;
            if (next < text.size()) ++next;
            while (next < text.size() && is_ascii_letter(static_cast<unsigned char>(text[next])) &&
                   is_ascii_letter(static_cast<unsigned char>(text[pos + 1])))
                ++next;
            out.append(text, pos, next - pos);
            pos = next;
        } else {
            out += text[pos++];
        }
    }
    return out + line.substr(stop);
}

// What --to-utf8 gives back for the converted line `sjis`.
std::string line_back_to_utf8(const std::string& sjis) {
    std::size_t unknown = 0;
    return read_spellings_of_line(cp932_to_utf8(sjis, unknown));
}

// The column (characters from 1) where the UTF-8 texts `a` and `b` first differ.
long first_difference(const std::string& a, const std::string& b) {
    std::size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
    long column = 1;
    for (std::size_t i = 1; i <= same && i < a.size(); ++i) {
        if ((static_cast<unsigned char>(a[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
}

// Converts the characters of one line (its line end left out), appends them to `out`, and
// warns when quarn would read the line in pieces. Text is written so that it prints as typed:
// a backslash command and what stands between two '$' go to TeX as they are, a bare special
// character gets its escape; the comment (from a '%' at the start or after a blank) and the
// option block at the end are written as they are. A warning says when --to-utf8 would not
// give the line back as typed. A `plain` line (plain_text_source's) is not warned of so, and a
// '*' where quarn's reader starts one of its pieces is escaped too. Memory grows with the line
// alone.
void convert_utf8_line(const std::string& input, std::size_t begin, std::size_t end, long line, bool text,
                       bool plain, ConvertResult& result, std::string& out) {
    LineCount count{};
    Neighbours near{};
    long column = 0;
    const std::size_t out_start = out.size();
    const long errors_before = result.errors;
    const long block = option_block_start(input.data() + begin, static_cast<long>(end - begin));
    const std::size_t block_at = block >= 0 ? begin + static_cast<std::size_t>(block) : end;
    const std::size_t comment_at = find_comment(input, begin, end);
    // A line that does not print (a directive, a settings line) keeps its characters as typed.
    const std::size_t text_end = text ? std::min(block_at, comment_at) : begin;
    std::size_t last_dollar = std::string::npos;
    for (std::size_t pos = begin; pos < text_end; ++pos) {
        if (input[pos] == '$') last_dollar = pos;
    }
    bool math = false, named_in_comment = false;
    std::string kana_typed, kana_written;   // the line's half-width katakana, for the warning
    std::string typed;                      // the line as the way back should give it
    auto emit = [&](const char* bytes, std::size_t size) {
        append_counted(out, result.errors == 0, bytes, size, column, count);
    };
    auto emit_text = [&](const char* text) { emit(text, std::strlen(text)); };
    auto emit_code = [&](long code) {
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        if (code > 0xFF) {
            emit(bytes, 2);
        } else {
            emit(bytes + 1, 1);
        }
    };
    for (std::size_t pos = begin; pos < end;) {
        const Unit unit = read_unit(input, pos, end);
        pos += unit.length;
        ++column;
        const unsigned long c = unit.code_point;
        if (unit.step != UTF8_CHARACTER) {
            add_message(result, line, column, true, [&] { return describe_invalid(input, unit); });
            continue;
        }
        const bool typed_as_is = !text || !is_half_width_kana(c);
        if (typed_as_is) typed.append(input, unit.offset, unit.length);
        if (unit.offset >= comment_at) {
            // Never printed: a character without a code is kept by its name, and half-width
            // katakana stay as they are.
            const long code = unicode_to_cp932(c);
            if (code >= 0) {
                emit_code(code);
                if (typed_as_is) typed.resize(typed.size() - unit.length);
                append_utf8(typed, cp932_to_unicode(static_cast<unsigned>(code)));
            } else {
                const std::string name = format("U+%04lX", c);
                emit_text(name.c_str());
                named_in_comment = true;
                add_message(result, line, column, false, [&] {
                    return "in a comment, " + describe_lacking(c) +
                           format(": written as %s, since a comment never prints", name.c_str());
                });
            }
            continue;
        }
        if (unit.offset < text_end && c == '\\') {
            // A command: its name, or the one character after it, as typed.
            std::size_t next = pos;
            if (next < text_end && input[next] == '%') {
                emit_text(find_escape('%')->latex);
                typed += '%';
                ++pos;
                ++column;
                continue;
            }
            if (next < text_end && is_ascii_letter(static_cast<unsigned char>(input[next]))) {
                while (next < text_end && is_ascii_letter(static_cast<unsigned char>(input[next]))) ++next;
            } else if (next < text_end && static_cast<unsigned char>(input[next]) < 0x80) {
                ++next;
            }
            emit(input.data() + unit.offset, next - unit.offset);
            typed.append(input, pos, next - pos);
            column += static_cast<long>(next - pos);
            pos = next;
            near.latin_before = true;
            continue;
        }
        if (unit.offset < text_end && c == '$') {
            if (math || (last_dollar != std::string::npos && unit.offset < last_dollar)) {
                math = !math;
                emit_text("$");
            } else {
                emit_text(find_escape('$')->latex);
            }
            near.latin_before = true;
            continue;
        }
        const Escape* escape = c < 0x80 ? find_escape(static_cast<char>(c)) : nullptr;
        if (unit.offset < text_end && (!math || c == '%') && escape != nullptr && !escape->tex_in_text) {
            emit_text(escape->latex);
            near.latin_before = true;
            continue;
        }
        if (plain && c == '*' && count.bytes % QUARN_LINE_BYTES == 0) {
            // Where quarn's reader starts a piece of a long line, a '*' would make it a directive.
            emit_text("\\symbol{42}");
            continue;
        }
        unsigned long written = c;
        if (text && is_half_width_kana(c)) {
            written = FULL_WIDTH_KANA[c - 0xFF61];
            std::string typed_kana(input, unit.offset, unit.length);
            if (pos < end) {
                const Unit mark = read_unit(input, pos, end);
                const unsigned long joined =
                    mark.step == UTF8_CHARACTER ? join_voiced_mark(written, mark.code_point) : 0;
                if (joined != 0) {
                    written = joined;
                    typed_kana.append(input, mark.offset, mark.length);
                    pos += mark.length;
                    ++column;
                }
            }
            append_utf8(typed, written);
            kana_typed += typed_kana;
            append_utf8(kana_written, written);
        }
        const Substitution* s = unit.offset < block_at ? find_substitution(written) : nullptr;
        long code = -1;
        if (s != nullptr && s->latex != nullptr && (s->character == 0 || is_beside_latin(input, unit, end, near))) {
            emit_text(s->latex);
        } else if (s != nullptr) {
            code = unicode_to_cp932(s->character);
        } else {
            code = unicode_to_cp932(written);
            if (code < 0) add_message(result, line, column, true, [&] { return describe_missing(written); });
        }
        if (code >= 0) emit_code(code);
        if (s == nullptr && code >= 0 && written == c) {
            // Two characters that Shift-JIS writes with one code (U+301C and U+FF5E) come back as
            // the one that CP932 reads: the same character to quarn.
            typed.resize(typed.size() - unit.length);
            append_utf8(typed, cp932_to_unicode(static_cast<unsigned>(code)));
        }
        if (!is_passed_over(unit)) near.latin_before = is_latin(unit);
    }
    if (!kana_typed.empty()) {
        add_message(result, line, 0, false, [&] {
            return format("half-width katakana written full-width (%s as %s): pLaTeX would print the half-width "
                          "ones as other characters; --to-utf8 gives back the full-width ones",
                          kana_typed.c_str(), kana_written.c_str());
        });
    }
    if (!plain && result.errors == 0 && errors_before == 0 && !named_in_comment) {
        const std::string back = line_back_to_utf8(out.substr(out_start));
        if (back != typed) {
            const long at_column = first_difference(typed, back);
            add_message(result, line, at_column, false, [&] {
                return format("--to-utf8 gives this line back as \"%s\", not as typed: the data file spells the "
                              "text from here on as it prints; write the characters themselves to keep them",
                              back.c_str());
            });
        }
    }
    if (count.bytes <= QUARN_LINE_BYTES) return;
    const std::size_t pieces = (count.bytes + QUARN_LINE_BYTES - 1) / QUARN_LINE_BYTES;
    add_message(result, line, 0, false, [&] {
        return format("this line is %lu bytes long in Shift-JIS, more than the %lu that quarn reads at once: "
                      "quarn reads it in %lu pieces, each a line of its own, the second from %scolumn %ld on; "
                      "break the line or shorten it",
                      static_cast<unsigned long>(count.bytes), static_cast<unsigned long>(QUARN_LINE_BYTES),
                      static_cast<unsigned long>(pieces), count.cut_halved ? "the middle of the character at " : "",
                      count.cut_column);
    });
}

// The refusal of a file in a wide encoding: one error for the file, with the way to convert it.
void refuse_wide(ConvertResult& result, const std::string& input, const WideText& wide, const char* instead) {
    result.wide = wide.encoding;
    const char* name = wide_encoding_name(wide.encoding);
    add_message(result, 1, 1, true, [&] {
        std::string how = wide.bom_size > 0 ? "it starts with the byte order mark " + hex_bytes(input, 0, wide.bom_size)
                                            : std::string("no byte order mark, but its 0x00 bytes fall where ") +
                                                  name + " has them";
        return format("this file is %s (%s), not %s; save it as UTF-8, or convert it with iconv -f %s -t UTF-8",
                      name, how.c_str(), instead, name);
    });
}

// The plain text `text` as a text line of a UTF-8 text (see plain_text_line), with the column
// of `text` (from 1) that each of its characters comes from in `columns`, when given.
std::string plain_text_source(const std::string& text, std::vector<long>* columns) {
    std::string source;
    long column = 0;
    // An escape is ASCII, a character of the conversion's count each byte; anything else one.
    auto add = [&](const char* bytes, std::size_t size, std::size_t characters) {
        source.append(bytes, size);
        if (columns != nullptr) columns->insert(columns->end(), characters, column);
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const Unit unit = read_unit(text, pos, text.size());
        pos += unit.length;
        ++column;
        const unsigned long c = unit.code_point;
        if (unit.step == UTF8_CHARACTER && (c < 0x20 || c == 0x7F)) {
            // A NUL would make the data file no text, a Ctrl-Z end it for quarn.
            add(" ", 1, 1);
            continue;
        }
        const Escape* escape = unit.step == UTF8_CHARACTER && c < 0x80 ? find_escape(static_cast<char>(c)) : nullptr;
        if (escape != nullptr) {
            add(escape->latex, std::strlen(escape->latex), std::strlen(escape->latex));
        } else if (c == '*' && source.empty()) {
            // quarn's reader takes a line that starts with '*' for a directive; \symbol{42} is
            // the same glyph.
            add("\\symbol{42}", 11, 11);
        } else {
            // Invalid bytes too: the conversion reports them at their column.
            add(text.data() + unit.offset, unit.length, 1);
        }
    }
    return source;
}

// ---- the data file to UTF-8

bool is_lead_byte(unsigned byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

const Substitution* find_substitution(unsigned long code_point) {
    return find_by_code_point(SUBSTITUTIONS, sizeof SUBSTITUTIONS / sizeof SUBSTITUTIONS[0], code_point);
}

const Substitution* substitutions(std::size_t& count) {
    count = sizeof SUBSTITUTIONS / sizeof SUBSTITUTIONS[0];
    return SUBSTITUTIONS;
}

const char* find_suggestion(unsigned long code_point) {
    const Suggestion* s = find_by_code_point(SUGGESTIONS, sizeof SUGGESTIONS / sizeof SUGGESTIONS[0], code_point);
    return s != nullptr ? s->advice : nullptr;
}

WideText find_wide_encoding(const std::string& input) {
    struct Mark {
        const char* bytes;
        std::size_t size;
        WideEncoding encoding;
    };
    // UTF-32LE's mark starts with UTF-16LE's: the longer one first.
    static const Mark MARKS[] = {
        {"\xFF\xFE\0\0", 4, UTF32_LE},
        {"\0\0\xFE\xFF", 4, UTF32_BE},
        {"\xFF\xFE", 2, UTF16_LE},
        {"\xFE\xFF", 2, UTF16_BE},
    };
    for (const Mark& mark : MARKS) {
        if (input.compare(0, mark.size, mark.bytes, mark.size) == 0) return WideText{mark.encoding, mark.size};
    }
    if (input.find('\0') == std::string::npos) return WideText{NOT_WIDE, 0};
    // UTF-32 first: its ASCII, read as UTF-16, holds units of 0x0000, which no text does.
    const WideEncoding found = find_unit_order(input, 4, UTF32_LE, UTF32_BE);
    return WideText{found != NOT_WIDE ? found : find_unit_order(input, 2, UTF16_LE, UTF16_BE), 0};
}

const char* wide_encoding_name(WideEncoding encoding) {
    switch (encoding) {
    case UTF16_LE: return "UTF-16LE";
    case UTF16_BE: return "UTF-16BE";
    case UTF32_LE: return "UTF-32LE";
    case UTF32_BE: return "UTF-32BE";
    case NOT_WIDE: break;
    }
    return nullptr;
}

bool convert_to_data_file(const std::string& input, ConvertResult& result) {
    result = ConvertResult();
    // Windows editors call UTF-16 "Unicode": one error for the file rather than one for every
    // other byte, and never a data file of 0x00 bytes.
    const WideText wide = find_wide_encoding(input);
    if (wide.encoding != NOT_WIDE) {
        refuse_wide(result, input, wide, "UTF-8");
        return false;
    }
    std::size_t pos = has_utf8_bom(input.data(), input.size()) ? 3 : 0;
    const std::vector<bool> text_lines = find_text_lines(line_shape(input));
    for (long line = 1;; ++line) {
        const std::size_t feed = input.find('\n', pos);
        const bool has_end = feed != std::string::npos;
        std::size_t end = has_end ? feed : input.size();
        // A CR right before the LF belongs to the line end; any other CR is the text's.
        if (has_end && end > pos && input[end - 1] == '\r') --end;
        convert_utf8_line(input, pos, end, line, is_text_line(text_lines, line), false, result, result.output);
        if (!has_end) break;
        if (result.errors == 0) result.output += "\r\n";
        pos = feed + 1;
    }
    if (result.errors > 0) result.output.clear();
    return result.errors == 0;
}

std::string plain_text_line(const std::string& text) {
    return plain_text_source(text, nullptr);
}

bool convert_plain_text(const std::string& text, ConvertResult& result) {
    result = ConvertResult();
    std::vector<long> columns;
    const std::string source = plain_text_source(text, &columns);
    // A text line whatever its neighbours would be; its way back is the plain text itself, not
    // the spelling it went through, so that check says nothing here.
    convert_utf8_line(source, 0, source.size(), 1, true, true, result, result.output);
    for (ConvertMessage& m : result.messages) {
        if (m.column > 0 && static_cast<std::size_t>(m.column) <= columns.size()) {
            m.column = columns[static_cast<std::size_t>(m.column - 1)];
        }
    }
    if (result.errors > 0) result.output.clear();
    return result.errors == 0;
}

namespace {

// The character at `pos` of the CP932 `text`: a lead byte pairs only with a byte that can end a
// double-byte character. Sets its length; NO_CHARACTER for bytes that make none.
unsigned long read_cp932(const char* text, std::size_t size, std::size_t pos, std::size_t& length) {
    const unsigned byte = static_cast<unsigned char>(text[pos]);
    const unsigned next = pos + 1 < size ? static_cast<unsigned char>(text[pos + 1]) : 0x100;
    const bool pair = is_lead_byte(byte) && ((next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC));
    length = pair ? 2 : 1;
    return cp932_to_unicode(pair ? byte << 8 | next : byte);
}

}  // namespace

long cp932_to_utf8_size(const char* text, std::size_t size, std::size_t* unknown) {
    long utf8 = 0;
    bool every = true;
    for (std::size_t pos = 0; pos < size;) {
        std::size_t length = 0;
        const unsigned long c = read_cp932(text, size, pos, length);
        if (c == NO_CHARACTER) {
            every = false;
            if (unknown == nullptr) return -1;
            *unknown += length;
        } else {
            utf8 += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        }
        pos += length;
    }
    return every ? utf8 : -1;
}

std::string cp932_to_utf8(const std::string& text, std::size_t& unknown) {
    std::string out;
    unknown = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        const unsigned long code_point = read_cp932(text.data(), text.size(), pos, length);
        if (code_point != NO_CHARACTER) {
            append_utf8(out, code_point);
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                char shown[8];
                std::snprintf(shown, sizeof shown, "\\x%02X", static_cast<unsigned char>(text[pos + i]));
                out += shown;
            }
            unknown += length;
        }
        pos += length;
    }
    return out;
}

std::string data_line_to_utf8(const std::string& sjis) {
    return line_back_to_utf8(sjis);
}

namespace {

// `text` cut at its line feeds (a CR before one stays with its line).
std::vector<std::string> split_at_feeds(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', pos);
        lines.push_back(text.substr(pos, feed == std::string::npos ? std::string::npos : feed - pos));
        if (feed == std::string::npos) return lines;
        pos = feed + 1;
    }
}

// The lines `lines` joined with line feeds: split_at_feeds's way back.
std::string join_at_feeds(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// A line read back as the characters it prints may be read otherwise once it is written again:
// a '*' that begins it (\symbol{42}) would be a directive, a '%' after a blank (\symbol{37}) a
// comment, a closing "\textless{}r\textgreater{}" an option block. Such a line keeps its
// spellings (`spelled`: the data file's line in UTF-8), so that converting the text again gives
// the data file `input` back. Whether a line prints is asked of the text as it will be converted;
// a line kept so changes that for the lines after it, so the rounds go on while one changes.
void keep_spellings_read_otherwise(const std::string& input, const std::vector<std::string>& spelled,
                                   std::vector<std::string>& typed) {
    std::vector<std::string> original = split_at_feeds(input);
    // A CR before a line feed is the line end's; one at the very end, with no feed, is the text's.
    for (std::size_t i = 0; i + 1 < original.size(); ++i)
        if (!original[i].empty() && original[i].back() == '\r') original[i].pop_back();
    for (bool changed = true; changed;) {
        changed = false;
        const std::vector<bool> text_lines = find_text_lines(line_shape(join_at_feeds(typed)));
        for (std::size_t i = 0; i < typed.size() && i < original.size(); ++i) {
            if (typed[i] == spelled[i]) continue;
            ConvertResult again = ConvertResult();
            std::string written;
            const long number = static_cast<long>(i + 1);
            convert_utf8_line(typed[i], 0, typed[i].size(), number, is_text_line(text_lines, number), false, again,
                              written);
            if (again.errors == 0 && written == original[i]) continue;
            typed[i] = spelled[i];
            changed = true;
        }
    }
}

}  // namespace

bool convert_to_utf8(const std::string& input, ConvertResult& result) {
    result = ConvertResult();
    const WideText wide = find_wide_encoding(input);
    if (wide.encoding != NOT_WIDE) {
        refuse_wide(result, input, wide, "a data file (Shift-JIS)");
        return false;
    }
    const std::size_t size = input.size();
    long line = 1, column = 1;
    for (std::size_t pos = 0; pos < size; ++column) {
        const unsigned byte = static_cast<unsigned char>(input[pos]);
        const unsigned next = pos + 1 < size ? static_cast<unsigned char>(input[pos + 1]) : 0x100;
        if (byte == '\n' || (byte == '\r' && next == '\n')) {
            if (result.errors == 0) result.output += '\n';
            pos += byte == '\r' ? 2 : 1;
            ++line;
            column = 0;
            continue;
        }
        unsigned long code_point = NO_CHARACTER;
        std::size_t length = 1;
        if (is_lead_byte(byte) && next <= 0xFF) {
            code_point = cp932_to_unicode(byte << 8 | next);
            length = 2;
        } else if (!is_lead_byte(byte)) {
            code_point = cp932_to_unicode(byte);
        }
        if (code_point != NO_CHARACTER) {
            if (result.errors == 0) append_utf8(result.output, code_point);
            pos += length;
            continue;
        }
        const unsigned long offset = static_cast<unsigned long>(pos);
        length = 1;
        if (!is_lead_byte(byte)) {
            add_message(result, line, column, true, [&] {
                return format("the byte 0x%02X at byte offset %lu is no CP932 character", byte, offset);
            });
        } else if (next > 0xFF || next == '\r' || next == '\n') {
            add_message(result, line, column, true, [&] {
                return format("the lead byte 0x%02X at byte offset %lu ends its line without its second byte",
                              byte, offset);
            });
        } else if (next < 0x40 || next > 0xFC) {
            add_message(result, line, column, true, [&] {
                return format("the lead byte 0x%02X at byte offset %lu is followed by 0x%02X, which ends no "
                              "double-byte character", byte, offset, next);
            });
        } else {
            add_message(result, line, column, true, [&] {
                return format("the bytes 0x%02X 0x%02X at byte offset %lu are no CP932 character", byte, next,
                              offset);
            });
            length = 2;
        }
        pos += length;
    }
    if (result.errors > 0) {
        result.output.clear();
        return false;
    }
    // The spellings back to the characters that the user typed, line by line.
    std::vector<std::string> spelled = split_at_feeds(result.output);
    std::vector<std::string> typed(spelled.size());
    for (std::size_t i = 0; i < spelled.size(); ++i) typed[i] = read_spellings_of_line(spelled[i]);
    keep_spellings_read_otherwise(input, spelled, typed);
    result.output = join_at_feeds(typed);
    return true;
}

std::string with_characters_marked(const std::string& line, const std::vector<long>& columns) {
    std::string out;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data());
    long column = 0;
    for (std::size_t pos = 0; pos < line.size();) {
        unsigned long code_point;
        std::size_t length;
        read_utf8(bytes + pos, line.size() - pos, code_point, length);
        ++column;
        bool marked = false;
        for (const long c : columns) marked |= c == column;
        if (marked) {
            out += '?';
        } else {
            out.append(line, pos, length);
        }
        pos += length;
    }
    return out;
}
