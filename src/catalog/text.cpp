// What the catalogue shows of a text: Shift-JIS read as pLaTeX pairs its bytes, converted
// through the CP932 table, and the LaTeX markup that collectors use shown as the printed text.
#include <cstdio>
#include <cstring>

#include "catalog.h"
#include "convert/convert.h"
#include "convert/utf8.h"
#include "label/label.h"
#include "platform/files.h"

namespace {

const char KANA_TROUBLE[] = "half-width katakana: pLaTeX cannot print it; write it full-width";
const char NEC_ROW_13_TROUBLE[] = "an NEC special character, outside JIS X 0208: pLaTeX cannot print it";
const char NEC_IBM_TROUBLE[] = "an NEC-selected IBM extension, outside JIS X 0208: pLaTeX cannot print it";
const char IBM_TROUBLE[] = "an IBM extension, outside JIS X 0208: pLaTeX cannot print it";
const char USER_DEFINED_TROUBLE[] = "a user-defined character: pLaTeX cannot print it";
const char UNASSIGNED_TROUBLE[] = "a code that holds no character: pLaTeX cannot print it";
const char INVALID_TROUBLE[] = "a byte that is no Shift-JIS character";
const char CONTROL_TROUBLE[] = "a control byte";

// One character of the text as pLaTeX reads it: an ASCII byte (which LaTeX markup is made of),
// or any other character with what it shows as. Bytes that make no character show as "\xHH",
// as quarn-convert's conversion writes them, so that nothing is lost or taken for a character.
struct Character {
    char ascii;                 // the byte for ASCII, else '\0'
    unsigned long code_point;   // NO_CHARACTER: shown as its bytes
    const char* trouble;
    unsigned char bytes[2];
    int length;
};

Character raw_character(const unsigned char* bytes, int length, const char* trouble) {
    return {'\0', NO_CHARACTER, trouble, {bytes[0], length > 1 ? bytes[1] : static_cast<unsigned char>(0)}, length};
}

const char* trouble_of_kind(SjisCodeKind kind) {
    switch (kind) {
    case SJIS_JIS_X_0208: return nullptr;
    case SJIS_NEC_ROW_13: return NEC_ROW_13_TROUBLE;
    case SJIS_NEC_SELECTED_IBM: return NEC_IBM_TROUBLE;
    case SJIS_IBM_EXTENSION: return IBM_TROUBLE;
    case SJIS_USER_DEFINED: return USER_DEFINED_TROUBLE;
    case SJIS_UNASSIGNED: break;
    }
    return UNASSIGNED_TROUBLE;
}

// The characters of `sjis`. A lead byte pairs only with a valid second byte, as in pLaTeX;
// without one it is a byte of its own.
std::vector<Character> read_characters(const char* sjis) {
    std::vector<Character> characters;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(sjis);
    for (std::size_t pos = 0; b[pos] != 0;) {
        const unsigned char byte = b[pos];
        if (byte < 0x80) {
            if (byte == '\t') {
                characters.push_back({' ', ' ', nullptr, {byte, 0}, 1});
            } else if (byte < 0x20 || byte == 0x7F) {
                characters.push_back(raw_character(b + pos, 1, CONTROL_TROUBLE));
            } else {
                characters.push_back({static_cast<char>(byte), byte, nullptr, {byte, 0}, 1});
            }
            ++pos;
        } else if (is_halfwidth_katakana(byte)) {
            characters.push_back({'\0', cp932_to_unicode(byte), KANA_TROUBLE, {byte, 0}, 1});
            ++pos;
        } else if (is_sjis_pair_lead(byte) && is_sjis_trail(b[pos + 1])) {
            const unsigned char trail = b[pos + 1];
            const unsigned long code_point = cp932_to_unicode(static_cast<unsigned>(byte) << 8 | trail);
            const char* trouble =
                sjis_code_prints_as_meant(byte, trail) ? nullptr : trouble_of_kind(classify_sjis_code(byte, trail));
            if (code_point == NO_CHARACTER) {
                characters.push_back(raw_character(b + pos, 2, trouble != nullptr ? trouble : UNASSIGNED_TROUBLE));
            } else {
                characters.push_back({'\0', code_point, trouble, {byte, trail}, 2});
            }
            pos += 2;
        } else {
            characters.push_back(raw_character(b + pos, 1, INVALID_TROUBLE));
            ++pos;
        }
    }
    return characters;
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What a command word shows as.
enum WordKind { WORD_DROPPED, WORD_TEXT, WORD_KEPT };
struct Word {
    const char* name;
    WordKind kind;
    const char* text;   // WORD_TEXT: what it prints
};
// Font, shape and size commands, with an argument or as declarations, print nothing themselves;
// their argument, or the text after them, prints as it is.
const Word WORDS[] = {
    {"textbf", WORD_DROPPED, nullptr},   {"textit", WORD_DROPPED, nullptr},
    {"textrm", WORD_DROPPED, nullptr},   {"textsf", WORD_DROPPED, nullptr},
    {"texttt", WORD_DROPPED, nullptr},   {"textsc", WORD_DROPPED, nullptr},
    {"textsl", WORD_DROPPED, nullptr},   {"textup", WORD_DROPPED, nullptr},
    {"textmd", WORD_DROPPED, nullptr},   {"textnormal", WORD_DROPPED, nullptr},
    {"textgt", WORD_DROPPED, nullptr},   {"textmc", WORD_DROPPED, nullptr},
    {"emph", WORD_DROPPED, nullptr},     {"underline", WORD_DROPPED, nullptr},
    {"mbox", WORD_DROPPED, nullptr},     {"bf", WORD_DROPPED, nullptr},
    {"it", WORD_DROPPED, nullptr},       {"rm", WORD_DROPPED, nullptr},
    {"sf", WORD_DROPPED, nullptr},       {"tt", WORD_DROPPED, nullptr},
    {"sc", WORD_DROPPED, nullptr},       {"sl", WORD_DROPPED, nullptr},
    {"em", WORD_DROPPED, nullptr},       {"gt", WORD_DROPPED, nullptr},
    {"mc", WORD_DROPPED, nullptr},       {"bfseries", WORD_DROPPED, nullptr},
    {"mdseries", WORD_DROPPED, nullptr}, {"itshape", WORD_DROPPED, nullptr},
    {"upshape", WORD_DROPPED, nullptr},  {"slshape", WORD_DROPPED, nullptr},
    {"scshape", WORD_DROPPED, nullptr},  {"rmfamily", WORD_DROPPED, nullptr},
    {"sffamily", WORD_DROPPED, nullptr}, {"ttfamily", WORD_DROPPED, nullptr},
    {"normalfont", WORD_DROPPED, nullptr}, {"tiny", WORD_DROPPED, nullptr},
    {"scriptsize", WORD_DROPPED, nullptr}, {"footnotesize", WORD_DROPPED, nullptr},
    {"small", WORD_DROPPED, nullptr},    {"normalsize", WORD_DROPPED, nullptr},
    {"large", WORD_DROPPED, nullptr},    {"Large", WORD_DROPPED, nullptr},
    {"LARGE", WORD_DROPPED, nullptr},    {"huge", WORD_DROPPED, nullptr},
    {"Huge", WORD_DROPPED, nullptr},     {"textbackslash", WORD_TEXT, "\\"},
    {"textasciitilde", WORD_TEXT, "~"},  {"textasciicircum", WORD_TEXT, "^"},
    {"ldots", WORD_TEXT, "\xE2\x80\xA6"}, {"dots", WORD_TEXT, "\xE2\x80\xA6"},  // …
    {"quad", WORD_TEXT, " "},            {"qquad", WORD_TEXT, " "},
    {"hfill", WORD_TEXT, " "},           {"hfil", WORD_TEXT, " "},
    {"TeX", WORD_TEXT, "TeX"},           {"LaTeX", WORD_TEXT, "LaTeX"},
};

const Word* find_word(const std::string& name) {
    for (const Word& word : WORDS) {
        if (name == word.name) return &word;
    }
    return nullptr;
}

struct Builder {
    ShownText shown;

    void add(const std::string& text, const char* trouble) {
        if (text.empty()) return;
        // TeX prints a run of blanks as one.
        if (text == " " && !shown.pieces.empty() && shown.pieces.back().trouble == nullptr &&
            shown.pieces.back().text.back() == ' ')
            return;
        if (!shown.pieces.empty() && shown.pieces.back().trouble == trouble) {
            shown.pieces.back().text += text;
        } else {
            shown.pieces.push_back({text, trouble});
        }
    }
    void add_character(const Character& c) {
        std::string text;
        if (c.code_point == NO_CHARACTER) {
            for (int i = 0; i < c.length; ++i) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c.bytes[i]);
                text += hex;
            }
        } else {
            append_utf8(text, c.code_point);
        }
        add(text, c.trouble);
    }
};

bool is_ascii(const std::vector<Character>& cs, std::size_t i, char byte) {
    return i < cs.size() && cs[i].ascii == byte;
}

// Blanks at both ends of the text print as nothing in the card's boxes.
void trim_blanks(ShownText& shown) {
    while (!shown.pieces.empty() && shown.pieces.front().trouble == nullptr) {
        std::string& text = shown.pieces.front().text;
        text.erase(0, text.find_first_not_of(' '));
        if (!text.empty()) break;
        shown.pieces.erase(shown.pieces.begin());
    }
    while (!shown.pieces.empty() && shown.pieces.back().trouble == nullptr) {
        std::string& text = shown.pieces.back().text;
        const std::size_t last = text.find_last_not_of(' ');
        text.erase(last == std::string::npos ? 0 : last + 1);
        if (!text.empty()) break;
        shown.pieces.pop_back();
    }
}

}  // namespace

ShownText show_text(const char* sjis) {
    const std::vector<Character> cs = read_characters(sjis);
    // The ASCII of the text, one byte a character, for the spellings' table: any other
    // character is a byte that no spelling holds.
    std::string ascii;
    for (const Character& c : cs) ascii += c.ascii != '\0' ? c.ascii : '\x01';
    Builder out;
    for (std::size_t i = 0; i < cs.size();) {
        const Character& c = cs[i];
        std::string printed;
        // Spacing commands show as one blank, which TeX's blank rules and the trimming then treat
        // as every other blank; the table reads the rest.
        const bool spacing = c.ascii == '\\' && i + 1 < cs.size() && cs[i + 1].ascii != '\0' &&
                             std::strchr(",;: \\!", cs[i + 1].ascii) != nullptr;
        const std::size_t spelt = c.ascii != '\0' && !spacing ? read_spelling(ascii, i, printed) : 0;
        if (spelt > 0) {
            out.add(printed, nullptr);
            i += spelt;
        } else if (c.ascii == '{' || c.ascii == '}') {
            ++i;
        } else if (c.ascii == '~') {
            out.add(" ", nullptr);
            ++i;
        } else if (c.ascii != '\\') {
            out.add_character(c);
            ++i;
        } else if (i + 1 < cs.size() && is_letter(cs[i + 1].ascii)) {
            std::size_t end = i + 1;
            std::string name;
            while (end < cs.size() && is_letter(cs[end].ascii)) name += cs[end++].ascii;
            const Word* word = find_word(name);
            if (word == nullptr) {
                // A command the catalogue does not know stays as written, so nothing is lost.
                out.add("\\" + name, nullptr);
                i = end;
                continue;
            }
            // The blanks after a command word end it and print nothing.
            while (is_ascii(cs, end, ' ')) ++end;
            if (word->kind == WORD_TEXT) out.add(word->text, nullptr);
            i = end;
        } else if (i + 1 < cs.size() && cs[i + 1].ascii != '\0' &&
                   std::strchr("&%#$_{}", cs[i + 1].ascii) != nullptr) {
            out.add(std::string(1, cs[i + 1].ascii), nullptr);
            i += 2;
        } else if (i + 1 < cs.size() && cs[i + 1].ascii != '\0' && std::strchr(",;: \\", cs[i + 1].ascii) != nullptr) {
            out.add(" ", nullptr);
            i += 2;
        } else if (is_ascii(cs, i + 1, '!')) {
            i += 2;
        } else if ((is_ascii(cs, i + 1, '^') || is_ascii(cs, i + 1, '~')) && is_ascii(cs, i + 2, '{') &&
                   is_ascii(cs, i + 3, '}')) {
            out.add(std::string(1, cs[i + 1].ascii), nullptr);
            i += 4;
        } else {
            out.add("\\", nullptr);
            ++i;
        }
    }
    trim_blanks(out.shown);
    return out.shown;
}

std::string joined_text(const ShownText& text) {
    std::string joined;
    for (const TextPiece& piece : text.pieces) joined += piece.text;
    return joined;
}

bool has_trouble(const ShownText& text) {
    for (const TextPiece& piece : text.pieces) {
        if (piece.trouble != nullptr) return true;
    }
    return false;
}

void list_troubles(const ShownText& text, std::string& list) {
    for (const TextPiece& piece : text.pieces) {
        if (piece.trouble == nullptr) continue;
        if (!list.empty()) list += "; ";
        list += piece.text + " (" + piece.trouble + ")";
    }
}

std::string shown_name(const std::string& system_name) {
    // A Windows name comes in the active code page; a POSIX one as its bytes, often UTF-8.
    const std::string name = name_in_utf8(system_name);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(name.data());
    bool utf8 = true;
    for (std::size_t pos = 0; pos < name.size() && utf8;) {
        unsigned long code_point;
        std::size_t length;
        utf8 = read_utf8(b + pos, name.size() - pos, code_point, length) == UTF8_CHARACTER;
        pos += length;
    }
    return utf8 ? name : converted_text(name.c_str());
}

std::string converted_text(const char* sjis) {
    std::size_t unknown = 0;
    return cp932_to_utf8(sjis, unknown);
}
