// The checks on a text that ends up in the document, and the byte helpers that every check uses.
#include "texts.h"

#include <cstdio>
#include <cstring>

#include "convert/convert.h"
#include "label/label.h"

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

std::string printing_spelling(char c) {
    const Escape* escape = find_escape(c);
    if (escape != nullptr) return escape->latex;
    // The full-width forms stand at U+FF01 to U+FF5E, in ASCII's order from '!'.
    const long code = unicode_to_cp932(static_cast<unsigned long>(static_cast<unsigned char>(c)) + 0xFEE0);
    if (code < 0x100) return std::string(1, c);
    return std::string("the full-width ") + static_cast<char>(code >> 8) + static_cast<char>(code & 0xFF);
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


// ---- the characters, as the Japanese TeX pairs the bytes

void check_characters(FindingList& findings, long line, const char* what, const char* text) {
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
        if (is_sjis_pair_lead(byte)) {
            if (pos + 1 >= length) break;  // it takes the brace after the text: a TeX finding
            const unsigned char trail = byte_at(text, pos + 1);
            if (!is_sjis_trail(trail)) {
                // A '%' after it starts a TeX comment, which the TeX check reports.
                if (trail != '%' && invalid_count++ == 0) {
                    std::snprintf(invalid, sizeof invalid,
                                  "the lead byte 0x%02X is followed by 0x%02X, which is no second byte", byte, trail);
                }
                ++pos;  // the byte after it is read on its own
                continue;
            }
            const char* kind =
                sjis_code_prints_as_meant(byte, trail) ? nullptr : outside_jis_name(classify_sjis_code(byte, trail));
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
        } else if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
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
                    "and not one that prints as meant through quarn's font map%s; write a character of JIS X 0208 in "
                    "its place",
                    what, text, text + outside_at, byte_at(text, outside_at), byte_at(text, outside_at + 1),
                    outside_kind, outside_count > 1 ? " (and so are others in this text)" : "");
    }
    if (invalid_count > 0) {
        add_finding(findings, line, "%s \"%s\": invalid Shift-JIS: %s%s; remove the byte or type the character again",
                    what, text, invalid, invalid_count > 1 ? " (and there is more of the kind in this text)" : "");
    }
}

// ---- TeX's reading of a text

namespace {

// The commands that work in a text of a plain jarticle document (text styles and sizes, boxes
// and spaces, accents, the symbols of the Latin fonts, and what quarn-convert writes), each
// typeset in quarn's document by pLaTeX. A command outside this list and FILE_COMMANDS is taken
// as undefined: a data file has no way to define one.
const char* const KNOWN_COMMANDS[] = {
    // styles and sizes
    "textbf", "textit", "textrm", "textsf", "texttt", "textsl", "textsc", "textmd", "textup", "textnormal",
    "emph", "bf", "it", "rm", "sf", "tt", "sl", "sc", "em", "normalfont", "mdseries", "bfseries", "itshape",
    "upshape", "slshape", "scshape", "rmfamily", "sffamily", "ttfamily", "mc", "gt", "textmc", "textgt",
    "tiny", "scriptsize", "footnotesize", "small", "normalsize", "large", "Large", "LARGE", "huge", "Huge",
    // boxes and spaces
    "mbox", "makebox", "fbox", "framebox", "raisebox", "underline", "hspace", "hfill", "hfil", "quad", "qquad",
    "enspace", "enskip", "thinspace", "negthinspace", "space", "kern", "hskip", "rule", "strut", "phantom",
    "hphantom", "vphantom", "smash", "relax", "protect", "nobreak", "hbox", "vbox", "raise", "lower", "vrule",
    "leavevmode", "unskip", "ignorespaces", "allowbreak", "textsuperscript",
    // accents
    "u", "v", "H", "c", "d", "b", "t", "r",
    // symbols
    "LaTeX", "TeX", "LaTeXe", "today", "ldots", "dots", "S", "P", "dag", "ddag", "copyright", "pounds", "ss",
    "o", "O", "ae", "AE", "oe", "OE", "aa", "AA", "l", "L", "i", "j", "char", "symbol", "textbackslash",
    "textasciitilde", "textasciicircum", "textbar", "textless", "textgreater", "textbullet",
    "textperiodcentered", "textquoteleft", "textquoteright", "textquotedblleft", "textquotedblright",
    "textendash", "textemdash", "textexclamdown", "textquestiondown", "textregistered", "texttrademark",
    "textcircled", "textvisiblespace", "textunderscore", "textdollar", "textsterling", "textsection",
    "textparagraph", "textdagger", "textdaggerdbl", "textellipsis", "textcurrency", "texteuro",
    "textonehalf", "textonequarter", "textthreequarters", "textonesuperior", "texttwosuperior",
    "textthreesuperior", "textordfeminine", "textordmasculine", "textyen", "textdegree", "textmu", "texttimes",
    "textdiv", "textcelsius", "textnumero", "textasteriskcentered", "textbraceleft", "textbraceright",
    "textquotesingle", "texttildelow", "textsurd",
    // verbatim text
    "verb",
};

// TeX's commands for files, the shell and the driver, which a text can name but which print
// nothing of it: what each does in quarn's document when pLaTeX typesets it as quarn-pdf runs it
// (shell escape off, openin_any=p, in a directory of its own), in place of the undefined rule.
struct FileCommand {
    const char* name;
    const char* effect;
};
const FileCommand FILE_COMMANDS[] = {
    {"immediate", "is TeX's prefix for writing to a file at once: it prints nothing, and before anything but "
                  "\\write LaTeX passes over it"},
    {"write", "writes the text in the braces after it to LaTeX's log, not on the label (\\write18 asks for a shell "
              "command, which pLaTeX refuses: quarn-pdf runs it without shell escape); without a number and braces "
              "after it LaTeX stops with an error (\"Missing number, treated as zero\")"},
    {"global", "only makes the definition after it global: before anything else LaTeX stops with an error (\"You "
               "can't use a prefix with ...\")"},
    {"input", "reads a file into the label: as quarn-pdf runs pLaTeX, a file outside its directory is refused "
              "(openin_any=p) and LaTeX stops with an error (\"File `...' not found\"), as it does for a file that "
              "is not there"},
    {"special", "passes the text in the braces after it to the PDF driver, not to the label: quarn-pdf and "
                "quarn-sheet refuse a data file that holds one (the run stops with a message and nothing is "
                "written)"},
};
constexpr int FILE_COMMAND_COUNT = sizeof FILE_COMMANDS / sizeof FILE_COMMANDS[0];

// The file command named `name`, or -1.
int find_file_command(const char* name, std::size_t length) {
    for (int i = 0; i < FILE_COMMAND_COUNT; ++i) {
        if (std::strlen(FILE_COMMANDS[i].name) == length && std::memcmp(FILE_COMMANDS[i].name, name, length) == 0)
            return i;
    }
    return -1;
}

// The control symbols (a backslash and one other character) that work in a text.
const char KNOWN_SYMBOLS[] = "&%$#_{}, !;:\\'`^\"~=.-/@()>";

bool is_known_command(const char* name, std::size_t length) {
    for (const char* known : KNOWN_COMMANDS) {
        if (std::strlen(known) == length && std::memcmp(known, name, length) == 0) return true;
    }
    return false;
}

bool is_hex_digit(unsigned char byte) {
    return is_digit(byte) || (byte >= 'a' && byte <= 'f');
}

// Each special's effect; the advice after it names the spelling that prints it.
struct Special {
    unsigned char byte;
    const char* effect;
    const char* printed;    // what the spelling prints, as the advice names it
};
const Special SPECIALS[] = {
    {'&', "LaTeX stops with an error here", "it"},
    {'#', "LaTeX stops with an error here", "it"},
    {'_', "it works only in math mode, so LaTeX stops with an error", "it"},
    {'^', "it works only in math mode, so LaTeX stops with an error", "it"},
    {'~', "it prints as a space, not as a tilde", "a tilde"},
};
constexpr int SPECIAL_COUNT = sizeof SPECIALS / sizeof SPECIALS[0];

// The ASCII characters that the Latin font (OT1) has other glyphs in place of.
struct Misprint {
    unsigned char byte;
    const char* glyph;
};
const Misprint MISPRINTS[] = {
    {'<', "an inverted exclamation mark"},
    {'>', "an inverted question mark"},
    {'|', "an em dash"},
};
constexpr int MISPRINT_COUNT = sizeof MISPRINTS / sizeof MISPRINTS[0];

// What the walk over a text has found, each kind once.
struct TexScan {
    const char* what;
    const char* text;
    long line;
    bool special_seen[SPECIAL_COUNT];
    bool misprint_seen[MISPRINT_COUNT];
    bool tab_seen;
    bool file_command_seen[FILE_COMMAND_COUNT];
    int unknown_count;
    char unknown[LINE_SIZE];
};

// The percent sign's spelling, and the full-width one, which needs no spelling at all.
std::string percent_advice() {
    const std::string spelling = printing_spelling('%');
    const std::string full_width = "the full-width \x81\x93";  // ％
    return spelling == full_width ? spelling : spelling + " or " + full_width;
}

int hex_value(unsigned char digit) {
    return is_digit(digit) ? digit - '0' : digit - 'a' + 10;
}

// A TeX special character, once per text; `note` is said after its name.
void report_special(FindingList& findings, TexScan& scan, unsigned char byte, const char* note) {
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        if (byte == SPECIALS[i].byte && !scan.special_seen[i]) {
            scan.special_seen[i] = true;
            add_finding(findings, scan.line, "%s \"%s\": '%c' is a TeX special character%s: %s; write %s to print %s",
                        scan.what, scan.text, byte, note, SPECIALS[i].effect,
                        printing_spelling(static_cast<char>(byte)).c_str(), SPECIALS[i].printed);
        }
    }
}

void note_unknown(TexScan& scan, const char* name, std::size_t length) {
    if (scan.unknown_count++ > 0) return;
    std::memcpy(scan.unknown, name, length);
    scan.unknown[length] = '\0';
}

// The byte before `pos` when it is one that quarn's reader pairs with the next byte and TeX
// does not: the reason a special character after it was never looked at as one.
const char* unpaired_note(const char* text, std::size_t pos, char* note, std::size_t size) {
    note[0] = '\0';
    if (pos == 0) return note;
    const unsigned char before = byte_at(text, pos - 1);
    if (!is_sjis_lead(before)) return note;
    if (pos >= 2 && is_sjis_pair_lead(byte_at(text, pos - 2)) && is_sjis_trail(before)) return note;
    std::snprintf(note, size, " (the byte 0x%02X before it makes no character with it for LaTeX)", before);
    return note;
}

}  // namespace

void check_tex(FindingList& findings, long line, const char* what, const char* text, const TextNote& note) {
    const std::size_t length = std::strlen(text);
    TexScan scan{};
    scan.what = what;
    scan.text = text;
    scan.line = line;
    int depth = 0;
    bool math = false;
    std::size_t math_start = 0;
    bool math_blank = false;
    std::size_t pos = 0;
    while (pos < length) {
        const unsigned char byte = byte_at(text, pos);
        if (is_sjis_pair_lead(byte)) {
            if (pos + 1 == length) {
                add_finding(findings, line,
                            "%s \"%s\": the text ends in the lead byte 0x%02X, and LaTeX takes the '}' that quarn "
                            "writes after the text as its second byte: LaTeX stops with an error (\"File ended while "
                            "scanning use of \\put\"); %s",
                            what, text, byte,
                            note.cut_at_piece ? "shorten the line, so that no character is cut at byte 255"
                                              : "remove the byte or write the whole character");
                break;
            }
            pos += is_sjis_trail(byte_at(text, pos + 1)) ? 2 : 1;
            continue;
        }
        if (byte >= 0x80) {
            ++pos;
            continue;
        }
        if (byte == '\\') {
            if (pos + 1 == length) {
                if (note.percent_cut) {
                    add_finding(findings, line,
                                "%s \"%s\": \"\\%%\" prints no percent sign here: quarn's inline comment starts at "
                                "any '%%', so the text ends with the backslash, which takes the '}' that quarn "
                                "writes after the text: LaTeX stops with an error; to print a percent sign write %s",
                                what, text, percent_advice().c_str());
                } else {
                    add_finding(findings, line,
                                "%s \"%s\": the text ends with a backslash, which takes the '}' that quarn writes "
                                "after the text: LaTeX stops with an error; write $\\backslash$ to print a backslash",
                                what, text);
                }
                break;
            }
            const unsigned char next = byte_at(text, pos + 1);
            if (is_ascii_letter(next)) {
                std::size_t end = pos + 1;
                while (end < length && is_ascii_letter(byte_at(text, end))) ++end;
                const int file_command = find_file_command(text + pos + 1, end - pos - 1);
                if (file_command >= 0 && !scan.file_command_seen[file_command]) {
                    // Math mode changes none of these.
                    scan.file_command_seen[file_command] = true;
                    add_finding(findings, line, "%s \"%s\": \"\\%s\" %s; to print a backslash write $\\backslash$",
                                what, text, FILE_COMMANDS[file_command].name, FILE_COMMANDS[file_command].effect);
                } else if (file_command < 0 && !math && !is_known_command(text + pos + 1, end - pos - 1)) {
                    note_unknown(scan, text + pos, end - pos);
                }
                // \verb prints what stands up to its delimiter again as it is: nothing in it is
                // TeX's, and the typewriter font has every ASCII character in its place.
                if (!math && end - pos - 1 == 4 && std::memcmp(text + pos + 1, "verb", 4) == 0) {
                    std::size_t open = end;
                    if (open < length && text[open] == '*') ++open;
                    const char* close = open < length ? std::strchr(text + open + 1, text[open]) : nullptr;
                    if (close != nullptr) {
                        pos = static_cast<std::size_t>(close - text) + 1;
                        continue;
                    }
                }
                pos = end;
                continue;
            }
            if (is_sjis_pair_lead(next) && pos + 2 < length && is_sjis_trail(byte_at(text, pos + 2))) {
                // The Japanese TeX takes double-byte characters as letters of a command's name.
                std::size_t end = pos + 1;
                while (end + 1 < length && is_sjis_pair_lead(byte_at(text, end)) &&
                       is_sjis_trail(byte_at(text, end + 1)))
                    end += 2;
                note_unknown(scan, text + pos, end - pos);
                pos = end;
                continue;
            }
            if (next == '(' || next == ')') {
                math = next == '(';
                if (math) {
                    math_start = pos;
                    math_blank = false;
                }
            } else if (!math && (next >= 0x80 || std::strchr(KNOWN_SYMBOLS, next) == nullptr)) {
                note_unknown(scan, text + pos, next >= 0x80 && pos + 2 < length ? 3 : 2);
            }
            pos += 2;
            continue;
        }
        if (byte == '^' && pos + 1 < length && byte_at(text, pos + 1) == '^') {
            // TeX's notation for one character: ^^ and two hexadecimal digits, or ^^ and one character
            // whose code it moves by 64. The character then acts as itself.
            if (pos + 2 >= length) {
                add_finding(findings, line,
                            "%s \"%s\": the text ends in \"^^\", which takes the '}' that quarn writes after the text "
                            "as a character: LaTeX stops with an error; write %s to print a circumflex",
                            what, text, printing_spelling('^').c_str());
                break;
            }
            std::size_t form = 3;
            unsigned code = byte_at(text, pos + 2);
            if (pos + 3 < length && is_hex_digit(byte_at(text, pos + 2)) && is_hex_digit(byte_at(text, pos + 3))) {
                form = 4;
                code = static_cast<unsigned>(hex_value(byte_at(text, pos + 2)) * 16 +
                                             hex_value(byte_at(text, pos + 3)));
            } else {
                code = code < 0x40 ? code + 0x40 : code - 0x40;
            }
            if (code == '\r' || code == '%') {
                char form_text[8];
                std::memcpy(form_text, text + pos, form);
                form_text[form] = '\0';
                add_finding(findings, line,
                            "%s \"%s\": \"%s\" is TeX's notation for %s, so TeX drops the rest of the line, the "
                            "braces that quarn writes after the text included: LaTeX stops with an error; write %s "
                            "to print a circumflex",
                            what, text, form_text, code == '%' ? "'%', which starts a comment" : "the line end",
                            printing_spelling('^').c_str());
                depth = 0;
                math = false;
                break;
            }
            if (code == '{') ++depth;
            if (code == '}') --depth;
            const bool text_special = code == '_' || code == '^' || code == '~';
            if (code == '&' || code == '#' || (!math && text_special)) {
                report_special(findings, scan, static_cast<unsigned char>(code), "");
            }
            pos += form;
            continue;
        }
        if (byte == '%') {
            // quarn's reader passed over this '%' as the second byte of a character; TeX does not.
            add_finding(findings, line,
                        "%s \"%s\": the byte 0x%02X before '%%' makes no character for LaTeX ('%%' is no second "
                        "byte), so the '%%' starts a TeX comment that takes the rest of the line, the braces that "
                        "quarn writes after the text included: LaTeX stops with an error (\"File ended while "
                        "scanning use of \\put\"); remove the byte 0x%02X",
                        what, text, byte_at(text, pos - 1), byte_at(text, pos - 1));
            depth = 0;
            math = false;
            break;
        }
        if (byte == '$') {
            if (math) {
                if (math_blank) {
                    char formula[LINE_SIZE];
                    const std::size_t size = pos - math_start + 1;
                    std::memcpy(formula, text + math_start, size);
                    formula[size] = '\0';
                    add_finding(findings, line,
                                "%s \"%s\": '$' starts math mode, so \"%s\" is set as a formula: its blanks vanish "
                                "and its letters are set in italics; write %s to print a dollar sign",
                                what, text, formula, printing_spelling('$').c_str());
                }
                math = false;
            } else {
                math = true;
                math_start = pos;
                math_blank = false;
            }
            ++pos;
            continue;
        }
        if (byte == '<' && !math && note.track_line) {
            // An option block that is not at the end of a track line has a finding of its own.
            std::size_t end = pos + 1;
            bool letters = false;
            while (end < length && std::strchr("rc\\ ", text[end]) != nullptr) {
                if (text[end] != ' ') letters = true;
                ++end;
            }
            if (letters && end < length && text[end] == '>') {
                pos = end + 1;
                continue;
            }
        }
        if (byte == '{') ++depth;
        if (byte == '}') --depth;
        if (math) {
            if (is_blank(byte)) math_blank = true;
            if (byte != '&' && byte != '#') {
                ++pos;
                continue;
            }
        }
        char why[96];
        report_special(findings, scan, byte, unpaired_note(text, pos, why, sizeof why));
        for (int i = 0; i < MISPRINT_COUNT; ++i) {
            if (byte == MISPRINTS[i].byte && !scan.misprint_seen[i]) {
                scan.misprint_seen[i] = true;
                add_finding(findings, line,
                            "%s \"%s\": '%c' prints as %s in the document's Latin font (OT1); write %s to print it",
                            what, text, byte, MISPRINTS[i].glyph, printing_spelling(static_cast<char>(byte)).c_str());
            }
        }
        if (byte == '\t' && !scan.tab_seen) {
            scan.tab_seen = true;
            add_finding(findings, line,
                        "%s \"%s\": a tab prints as one blank (LaTeX reads a run of blanks as one); for a wider gap "
                        "write \\quad",
                        what, text);
        }
        ++pos;
    }
    if (math) {
        add_finding(findings, line,
                    "%s \"%s\": '$' starts math mode and no '$' ends it: LaTeX stops with an error (\"Extra }, "
                    "or forgotten $\"); write %s to print a dollar sign",
                    what, text, printing_spelling('$').c_str());
    }
    if (scan.unknown_count > 0) {
        add_finding(findings, line,
                    "%s \"%s\": \"%s\" is no command of a plain jarticle document, so LaTeX stops with an error "
                    "(\"Undefined control sequence\")%s; to print a backslash write $\\backslash$",
                    what, text, scan.unknown, scan.unknown_count > 1 ? " (and so do others in this text)" : "");
    }
    if (depth != 0) {
        add_finding(findings, line,
                    "%s \"%s\": the braces do not balance (%s): LaTeX stops with an error or mixes up the box that "
                    "quarn writes around the text; write \\{ and \\} to print braces",
                    what, text, depth < 0 ? "there are more '}' than '{'" : "a '{' is never closed");
    }
}

void check_percent(FindingList& findings, long line, const char* what, const char* text, const TextNote& note) {
    if (!note.percent_cut) return;
    const std::size_t length = std::strlen(text);
    if (length > 0 && byte_at(text, length - 1) == '\\') return;  // "\%": the TeX check says it
    add_finding(findings, line,
                "%s \"%s\": the '%%' after it starts quarn's inline comment, so \"%s\" is not printed (\"\\%%\" is cut "
                "the same way); to print a percent sign write %s",
                what, text, note.percent_rest, percent_advice().c_str());
}

void check_printed_text(FindingList& findings, long line, const char* what, const char* text, const TextNote& note) {
    if (holds_only_blanks(text)) {
        add_finding(findings, line,
                    "%s \"%s\" holds only blanks: a line of blanks is no blank line, so it is not skipped but taken "
                    "as this value; remove the blanks, or write the value",
                    what, text);
    }
    check_percent(findings, line, what, text, note);
    check_characters(findings, line, what, text);
    check_tex(findings, line, what, text, note);
}
