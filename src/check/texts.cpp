// The checks on a text that ends up in the document, and the byte helpers that every check uses.
#include "texts.h"

#include <cstdio>
#include <cstring>

namespace {

// The words for a double-byte code outside JIS X 0208; null for a character of it.
const char* outside_jis_name(SjisCodeKind kind) {
    switch (kind) {
    case SJIS_NEC_ROW_13: return "an NEC special character (row 13)";
    case SJIS_NEC_SELECTED_IBM: return "an NEC-selected IBM extension character";
    case SJIS_IBM_EXTENSION: return "an IBM extension character";
    case SJIS_USER_DEFINED: return "a user-defined character";
    case SJIS_UNASSIGNED: return "an unassigned code";
    default: return nullptr;
    }
}

struct Special {
    unsigned char byte;
    const char* effect;
};
const Special SPECIALS[] = {
    {'&', "LaTeX stops with an error here; write \\& to print it"},
    {'#', "LaTeX stops with an error here; write \\# to print it"},
    {'$', "it starts math mode, so what follows is set as a formula or LaTeX stops with an error; write \\$ to "
          "print it"},
    {'_', "it works only in math mode, so LaTeX stops with an error; write \\_ to print it"},
    {'^', "it works only in math mode, so LaTeX stops with an error; write \\^{} to print it"},
    {'~', "it prints as a space, not as a tilde; write \\~{} to print a tilde"},
};
constexpr int SPECIAL_COUNT = sizeof SPECIALS / sizeof SPECIALS[0];

}  // namespace

// A byte as the messages show it: a visible ASCII character in quotes, anything else in hex.
ByteText describe_byte(unsigned char byte) {
    ByteText shown;
    if (byte > 0x20 && byte < 0x7F) {
        std::snprintf(shown.text, sizeof shown.text, "'%c'", byte);
    } else {
        std::snprintf(shown.text, sizeof shown.text, "0x%02X", byte);
    }
    return shown;
}

unsigned char byte_at(const char* text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

bool is_blank(unsigned char byte) {
    return byte == ' ' || byte == '\t';
}

bool is_digit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

bool is_ascii_letter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool holds_only_blanks(const char* text) {
    if (text[0] == '\0') return false;
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        if (!is_blank(byte_at(text, i))) return false;
    }
    return true;
}

// Copies whole characters from the start of `bytes` (up to a NUL or a line end) into `out`,
// with "..." when they do not all fit. A lead byte right before the line end or a NUL is quoted
// alone: the line ends there for quarn, and a finding is one line.
void quote_start(char* out, std::size_t size, const char* bytes, std::size_t length) {
    const std::size_t room = size - 4;  // for "..." and the NUL
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < length && bytes[pos] != '\0' && bytes[pos] != '\n') {
        const bool pair = is_sjis_lead(byte_at(bytes, pos)) && pos + 1 < length && bytes[pos + 1] != '\0' &&
                          bytes[pos + 1] != '\n';
        const std::size_t width = pair ? 2 : 1;
        if (used + width > room) {
            std::memcpy(out + used, "...", 3);
            used += 3;
            break;
        }
        std::memcpy(out + used, bytes + pos, width);
        used += width;
        pos += width;
    }
    out[used] = '\0';
}

// The directive that a letter selects, as the messages name it; null for none.
const char* directive_name(unsigned char letter) {
    switch (letter) {
    case 'A': return "side A list";
    case 'B': return "side B list";
    case 'D': return "recording date";
    case 'I': return "tape bias";
    case 'N': return "noise reduction";
    case 'P': return "print settings";
    case 'S': return "source";
    case 'T': return "album title";
    default: return nullptr;
    }
}

// Two characters, the second a directive letter, blanks after them at most: what a user writes
// to start a directive, whatever the line is read as.
bool looks_like_directive_line(const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && is_blank(byte_at(text, length - 1))) --length;
    return length == 2 && !is_sjis_lead(byte_at(text, 0)) && directive_name(byte_at(text, 1)) != nullptr;
}

// A '*' line that selects nothing on purpose: the habit of ending every block with one.
bool is_lone_star(const char* text) {
    if (text[0] != '*') return false;
    for (std::size_t i = 1; text[i] != '\0'; ++i) {
        if (!is_blank(byte_at(text, i))) return false;
    }
    return true;
}


void check_characters(FindingList& findings, long line, const char* what, const char* text, bool cut_at_piece) {
    const std::size_t length = std::strlen(text);
    std::size_t kana_at = length, kana_length = 0;
    std::size_t outside_at = length;
    const char* outside_kind = nullptr;
    int outside_count = 0;
    char invalid[160] = "";
    int invalid_count = 0;
    std::size_t pos = 0;
    while (pos < length) {
        const unsigned char byte = byte_at(text, pos);
        if (is_sjis_lead(byte)) {
            if (pos + 1 >= length) {
                // The cut at a piece boundary has its own finding.
                if (!cut_at_piece && invalid_count++ == 0) {
                    std::snprintf(invalid, sizeof invalid, "the lead byte 0x%02X ends the text without its second byte",
                                  byte);
                }
                break;
            }
            const unsigned char trail = byte_at(text, pos + 1);
            const char* kind = nullptr;
            if (byte >= 0xFD) {
                if (invalid_count++ == 0) {
                    std::snprintf(invalid, sizeof invalid, "the byte 0x%02X is no Shift-JIS character", byte);
                }
            } else if (!is_sjis_trail(trail)) {
                if (invalid_count++ == 0) {
                    std::snprintf(invalid, sizeof invalid,
                                  "the lead byte 0x%02X is followed by 0x%02X, which is no second byte", byte, trail);
                }
            } else {
                kind = outside_jis_name(classify_sjis_code(byte, trail));
            }
            if (kind != nullptr && outside_count++ == 0) {
                outside_at = pos;
                outside_kind = kind;
            }
            pos += 2;
            continue;
        }
        if (is_halfwidth_katakana(byte)) {
            if (kana_at == length) {
                kana_at = pos;
                while (pos < length && is_halfwidth_katakana(byte_at(text, pos))) ++pos;
                kana_length = pos - kana_at;
                continue;
            }
        } else if (byte == 0x80 || byte == 0xA0) {
            if (invalid_count++ == 0) {
                std::snprintf(invalid, sizeof invalid, "the byte 0x%02X is no Shift-JIS character", byte);
            }
        }
        ++pos;
    }
    if (kana_at < length) {
        char run[LINE_SIZE];
        std::memcpy(run, text + kana_at, kana_length);
        run[kana_length] = '\0';
        add_finding(findings, line,
                    "%s \"%s\": the half-width katakana \"%s\" (from byte 0x%02X) will not print as meant: "
                    "pLaTeX has no half-width katakana, so write them full-width",
                    what, text, run, byte_at(text, kana_at));
    }
    if (outside_at < length) {
        add_finding(findings, line,
                    "%s \"%s\": the double-byte character \"%.2s\" (0x%02X 0x%02X) is %s, outside JIS X 0208, "
                    "so pLaTeX will not print it as meant%s",
                    what, text, text + outside_at, byte_at(text, outside_at), byte_at(text, outside_at + 1),
                    outside_kind, outside_count > 1 ? " (and so are others in this text)" : "");
    }
    if (invalid_count > 0) {
        add_finding(findings, line, "%s \"%s\": invalid Shift-JIS: %s%s", what, text, invalid,
                    invalid_count > 1 ? " (and there is more of the kind in this text)" : "");
    }
}

void check_tex(FindingList& findings, long line, const char* what, const char* text) {
    const std::size_t length = std::strlen(text);
    bool seen[SPECIAL_COUNT] = {};
    int depth = 0;
    bool unopened = false;
    std::size_t pos = 0;
    while (pos < length) {
        const unsigned char byte = byte_at(text, pos);
        if (is_sjis_lead(byte)) {
            pos += 2;
            continue;
        }
        if (byte == '\\') {
            if (pos + 1 == length) {
                add_finding(findings, line,
                            "%s \"%s\": the text ends with a backslash, which takes the '}' that quarn writes after "
                            "the text: LaTeX stops with an error",
                            what, text);
                break;
            }
            // An escaped character, or the first letter of a command, is no special character.
            pos += is_sjis_lead(byte_at(text, pos + 1)) ? 3 : 2;
            continue;
        }
        if (byte == '{') ++depth;
        if (byte == '}') {
            if (depth == 0) {
                unopened = true;
            } else {
                --depth;
            }
        }
        for (int i = 0; i < SPECIAL_COUNT; ++i) {
            if (byte == SPECIALS[i].byte && !seen[i]) {
                seen[i] = true;
                add_finding(findings, line, "%s \"%s\": '%c' is a TeX special character: %s", what, text, byte,
                            SPECIALS[i].effect);
            }
        }
        ++pos;
    }
    if (unopened || depth > 0) {
        add_finding(findings, line,
                    "%s \"%s\": the braces do not balance (%s): LaTeX stops with an error or mixes up the box that "
                    "quarn writes around the text",
                    what, text, unopened ? "a '}' has no '{' before it" : "a '{' is never closed");
    }
}

// Every text that goes into the document: title lines, the four data fields, track entries.
void check_printed_text(FindingList& findings, long line, const char* what, const char* text, bool cut_at_piece) {
    if (holds_only_blanks(text)) {
        add_finding(findings, line,
                    "%s \"%s\" holds only blanks: a line of blanks is no blank line, so it is not skipped but taken "
                    "as this value",
                    what, text);
    }
    check_characters(findings, line, what, text, cut_at_piece);
    check_tex(findings, line, what, text);
}

