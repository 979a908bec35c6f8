// The width model: pTeX's reading of the bytes and its horizontal-mode main loop, cut down to
// what quarn's texts hold.
#include "metrics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../datafile/datafile.h"
#include "../layout/layout.h"
#include "metric_tables.h"

namespace {

constexpr int NORMAL_SIZE = 4;
constexpr int NO_CHAR = -1;
constexpr int ORDINARY_TYPE = 0;    // what a Japanese letter's neighbour of another kind counts as

// What the last item of the box was, for what goes between it and the next one.
enum Previous { PREVIOUS_NONE, PREVIOUS_LATIN, PREVIOUS_KANJI, PREVIOUS_OTHER };

// The font in force: the size code and the Latin font's family, series and shape.
struct Style {
    int size;
    int family;
    int series;
    int shape;
};

// An open group of the text, and the style to go back to when it closes.
struct Group {
    Style outer;
    bool corrects;  // opened by a text command such as \textit: it ends in an italic correction
    bool underlines;        // opened by \underline: its rule goes below what the group holds
    double outer_depth;     // then the depth of what came before the group
};

// \underline's rule lies three rule thicknesses below the text's depth, is one thick, and leaves
// one more below it: five of the extension font's 0.39998 pt, which the format loads at 10 pt only,
// so at every size (pLaTeX: \dp of \hbox{\underline{}} is 1.9999 pt, at \tiny as at \Huge).
constexpr double UNDERLINE_DEPTH = 1.9999;

struct Setter {
    Style style;
    std::vector<Group> groups;
    double width;
    double height;
    double depth;
    int space_factor;
    Previous previous;
    int previous_code;      // the last letter: its JIS code, or its byte for a Latin letter
    int previous_type;      // of the last Japanese letter
    int previous_size;      // the size code the last Japanese letter was set at
    int latin_char;         // the Latin letter waiting for what follows it, or NO_CHAR
    int last_char;          // the Latin letter that is the box's last item, or NO_CHAR
    double last_italic;     // its italic correction, in points
    bool after_space;       // the last item is an interword space
    int space_char;         // then the Latin letter before it, or NO_CHAR
    double space_italic;
};

const StyleFont& style_font(const Setter& s) {
    return STYLE_FONTS[s.style.size][s.style.family][s.style.series][s.style.shape];
}

const LatinFontMetrics& latin_font(const Setter& s) {
    return LATIN_FONTS[style_font(s).font];
}

double latin_scale(const Setter& s) {
    return style_font(s).size;
}

void note_extent(Setter& s, double height, double depth) {
    if (height > s.height) s.height = height;
    if (depth > s.depth) s.depth = depth;
}

// The step of the current Latin font's program for `left` followed by `right`, or null.
const LigKernStep* find_step(const Setter& s, int left, int right) {
    const int font = style_font(s).font;
    for (int i = LIG_KERN_FIRST[font][left]; i < LIG_KERN_FIRST[font][left + 1]; ++i) {
        if (LIG_KERN_STEPS[i].right == right) return &LIG_KERN_STEPS[i];
    }
    return nullptr;
}

void set_latin_char(Setter& s, int code) {
    const LatinCharMetrics& metrics = latin_font(s).chars[code];
    if (!metrics.present) return;
    s.width += metrics.width * latin_scale(s);
    note_extent(s, metrics.height * latin_scale(s), metrics.depth * latin_scale(s));
    s.last_char = code;
    s.last_italic = metrics.italic * latin_scale(s);
    s.after_space = false;
}

// Sets the waiting Latin letter: nothing more can join it.
void flush_latin(Setter& s) {
    if (s.latin_char != NO_CHAR) set_latin_char(s, s.latin_char);
    s.latin_char = NO_CHAR;
}

const KanjiCode* find_kanji(int jis) {
    int low = 0, high = KANJI_CODE_COUNT - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (KANJI_CODES[mid].jis == jis) return &KANJI_CODES[mid];
        if (KANJI_CODES[mid].jis < jis) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return nullptr;
}

int kanji_type(int jis) {
    const KanjiCode* code = find_kanji(jis);
    return code == nullptr ? ORDINARY_TYPE : code->type;
}

int kanji_inhibit(int jis) {
    const KanjiCode* code = find_kanji(jis);
    return code == nullptr ? 3 : code->inhibit;
}

// The JFM's glue after the last Japanese letter when something else follows it. True when
// there was one: it takes the place of the glue between Japanese and Latin letters.
bool add_gap_after_kanji(Setter& s) {
    if (s.previous != PREVIOUS_KANJI) return false;
    const KanjiGap& gap = KANJI_TYPE_GAP[s.previous_type][ORDINARY_TYPE];
    if (!gap.present) return false;
    s.width += gap.width * SIZE_METRICS[s.previous_size].kanji_size;
    return true;
}

void set_space_factor(Setter& s, int code) {
    const int sfcode = LATIN_CODES[code].sfcode;
    if (sfcode == 0) return;
    // After a capital (999) a sentence's end does not count as one.
    s.space_factor = sfcode > 1000 && s.space_factor < 1000 ? 1000 : sfcode;
}

// A byte that is no Japanese letter: a Latin letter, or a code the font does not have.
void add_latin(Setter& s, int byte) {
    if (byte >= LATIN_CHAR_COUNT || !latin_font(s).chars[byte].present) {
        // TeX sets nothing for it, but the letters on either side no longer join.
        flush_latin(s);
        return;
    }
    if (!add_gap_after_kanji(s) && s.previous == PREVIOUS_KANJI && (LATIN_CODES[byte].xspcode & 1) != 0 &&
        (kanji_inhibit(s.previous_code) & 1) != 0) {
        s.width += SIZE_METRICS[s.style.size].xkanjiskip;
    }
    set_space_factor(s, byte);
    if (s.latin_char != NO_CHAR) {
        const LigKernStep* step = find_step(s, s.latin_char, byte);
        if (step != nullptr && step->ligature >= 0) {
            s.latin_char = step->ligature;
        } else {
            set_latin_char(s, s.latin_char);
            if (step != nullptr) s.width += step->kern * latin_scale(s);
            s.latin_char = byte;
        }
    } else {
        s.latin_char = byte;
    }
    s.previous = PREVIOUS_LATIN;
    s.previous_code = byte;
}

void add_kanji(Setter& s, int jis) {
    flush_latin(s);
    const int type = kanji_type(jis);
    const double size = SIZE_METRICS[s.style.size].kanji_size;
    if (s.previous == PREVIOUS_KANJI) {
        const KanjiGap& gap = KANJI_TYPE_GAP[s.previous_type][type];
        if (gap.present) s.width += gap.width * SIZE_METRICS[s.previous_size].kanji_size;
    } else if (s.previous != PREVIOUS_NONE) {
        const KanjiGap& gap = KANJI_TYPE_GAP[ORDINARY_TYPE][type];
        if (gap.present) {
            s.width += gap.width * size;
        } else if (s.previous == PREVIOUS_LATIN && (LATIN_CODES[s.previous_code].xspcode & 2) != 0 &&
                   (kanji_inhibit(jis) & 2) != 0) {
            s.width += SIZE_METRICS[s.style.size].xkanjiskip;
        }
    }
    s.width += KANJI_TYPES[type].width * size;
    s.last_char = NO_CHAR;
    s.after_space = false;
    note_extent(s, KANJI_TYPES[type].height * size, KANJI_TYPES[type].depth * size);
    s.space_factor = 1000;
    s.previous = PREVIOUS_KANJI;
    s.previous_code = jis;
    s.previous_type = type;
    s.previous_size = s.style.size;
}

// Glue, a kern or a rule of `width` points: no letter joins across it.
void add_other(Setter& s, double width) {
    flush_latin(s);
    add_gap_after_kanji(s);
    s.width += width;
    s.previous = PREVIOUS_OTHER;
    s.last_char = NO_CHAR;
    s.after_space = false;
}

// Interword glue; `sentence` says whether the space factor may widen it.
void add_space(Setter& s, bool sentence) {
    const LatinFontMetrics& font = latin_font(s);
    double space = font.space;
    if (sentence && s.space_factor >= 2000) space += font.extra_space;
    flush_latin(s);
    const int before = s.last_char;
    const double italic = s.last_italic;
    add_other(s, space * latin_scale(s));
    s.after_space = true;
    s.space_char = before;
    s.space_italic = italic;
}

int size_of_command(const char* name, std::size_t length) {
    for (int code = 0; code < FONT_SIZE_COUNT; ++code) {
        const char* command = FONT_SIZES[code].command + 1;  // after the backslash
        if (std::strlen(command) == length && std::memcmp(command, name, length) == 0) return code;
    }
    return -1;
}

bool is_letter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// TeX's \/: after a Latin letter, the letter's italic correction, a kern that pTeX looks past
// for the glue between Latin and Japanese letters; after a Japanese letter, a kern of nothing,
// which brings the JFM's glue for a neighbour of another kind where the letter has one.
// `through_space`: LaTeX's own correction at a text command, which takes a space off, puts the
// correction after the letter before it, and the space back.
void add_italic_correction(Setter& s, bool through_space) {
    flush_latin(s);
    if (s.previous == PREVIOUS_KANJI) {
        if (KANJI_TYPE_GAP[s.previous_type][ORDINARY_TYPE].present) add_other(s, 0.0);
        return;
    }
    if (s.last_char != NO_CHAR) {
        s.width += s.last_italic;
        s.last_char = NO_CHAR;
    } else if (through_space && s.after_space && s.space_char != NO_CHAR) {
        s.width += s.space_italic;
        s.space_char = NO_CHAR;
    }
}

// LaTeX's correction at either end of a text command: when the font then in force is upright
// and no full stop or comma comes next.
void correct_at_text_command(Setter& s, unsigned char next) {
    if (latin_font(s).slant > 0.0 || next == '.' || next == ',') return;
    add_italic_correction(s, true);
}

// What a font command changes: LaTeX's old commands (\bf) start from the normal font, the new
// ones (\bfseries) change one property, and \em turns italic on or off.
enum FontChange {
    CHANGE_NORMAL, CHANGE_BOLD, CHANGE_MEDIUM, CHANGE_ITALIC, CHANGE_SLANTED, CHANGE_SMALL_CAPS, CHANGE_UPRIGHT,
    CHANGE_ROMAN, CHANGE_SANS, CHANGE_TYPEWRITER, CHANGE_EMPHASIS,
};

struct FontCommand {
    const char* name;
    FontChange change;
    bool from_normal;   // an old command: the normal font first
    bool takes_text;    // a text command: the change holds for the group that follows
};

const FontCommand FONT_COMMANDS[] = {
    {"bf", CHANGE_BOLD, true, false},          {"it", CHANGE_ITALIC, true, false},
    {"sl", CHANGE_SLANTED, true, false},       {"sc", CHANGE_SMALL_CAPS, true, false},
    {"rm", CHANGE_ROMAN, true, false},         {"sf", CHANGE_SANS, true, false},
    {"tt", CHANGE_TYPEWRITER, true, false},    {"em", CHANGE_EMPHASIS, false, false},
    {"normalfont", CHANGE_NORMAL, false, false}, {"bfseries", CHANGE_BOLD, false, false},
    {"mdseries", CHANGE_MEDIUM, false, false}, {"itshape", CHANGE_ITALIC, false, false},
    {"slshape", CHANGE_SLANTED, false, false}, {"scshape", CHANGE_SMALL_CAPS, false, false},
    {"upshape", CHANGE_UPRIGHT, false, false}, {"rmfamily", CHANGE_ROMAN, false, false},
    {"sffamily", CHANGE_SANS, false, false},   {"ttfamily", CHANGE_TYPEWRITER, false, false},
    {"textnormal", CHANGE_NORMAL, false, true}, {"textbf", CHANGE_BOLD, false, true},
    {"textmd", CHANGE_MEDIUM, false, true},    {"textit", CHANGE_ITALIC, false, true},
    {"textsl", CHANGE_SLANTED, false, true},   {"textsc", CHANGE_SMALL_CAPS, false, true},
    {"textup", CHANGE_UPRIGHT, false, true},   {"textrm", CHANGE_ROMAN, false, true},
    {"textsf", CHANGE_SANS, false, true},      {"texttt", CHANGE_TYPEWRITER, false, true},
    {"emph", CHANGE_EMPHASIS, false, true},
};

const FontCommand* find_font_command(const char* name, std::size_t length) {
    for (const FontCommand& command : FONT_COMMANDS) {
        if (std::strlen(command.name) == length && std::memcmp(command.name, name, length) == 0) return &command;
    }
    return nullptr;
}

void change_font(Style& style, const FontCommand& command) {
    if (command.from_normal) {
        style.family = FAMILY_ROMAN;
        style.series = SERIES_MEDIUM;
        style.shape = SHAPE_UPRIGHT;
    }
    switch (command.change) {
    case CHANGE_NORMAL:
        style.family = FAMILY_ROMAN;
        style.series = SERIES_MEDIUM;
        style.shape = SHAPE_UPRIGHT;
        break;
    case CHANGE_BOLD: style.series = SERIES_BOLD; break;
    case CHANGE_MEDIUM: style.series = SERIES_MEDIUM; break;
    case CHANGE_ITALIC: style.shape = SHAPE_ITALIC; break;
    case CHANGE_SLANTED: style.shape = SHAPE_SLANTED; break;
    case CHANGE_SMALL_CAPS: style.shape = SHAPE_SMALL_CAPS; break;
    case CHANGE_UPRIGHT: style.shape = SHAPE_UPRIGHT; break;
    case CHANGE_ROMAN: style.family = FAMILY_ROMAN; break;
    case CHANGE_SANS: style.family = FAMILY_SANS; break;
    case CHANGE_TYPEWRITER: style.family = FAMILY_TYPEWRITER; break;
    case CHANGE_EMPHASIS:
        style.shape = style.shape == SHAPE_ITALIC || style.shape == SHAPE_SLANTED ? SHAPE_UPRIGHT : SHAPE_ITALIC;
        break;
    }
}

// The one-symbol formulas and math-font symbols that quarn-check recommends for TeX's special
// characters, at each size code from \tiny: $<$ and $>$ (a relation of the math italic font, as
// \textless and \textgreater print it), $\backslash$, \{ and \} (the symbol font, whatever the
// text font), and $|$ (the symbol font's bar, as \textbar prints it), as pLaTeX sets them:
// \setbox0\hbox{$<$} and so on, \wd, \ht and \dp in points.
struct MathSymbolExtent {
    TextExtent relation;
    TextExtent symbol;
    TextExtent bar;
};
const MathSymbolExtent MATH_SYMBOLS[SIZE_CODE_COUNT] = {
    {{5.41673, 3.00458, 0.50458, false}, {3.68059, 3.75, 1.25, false},
     {2.29169, 3.75, 1.25, false}},
    {{6.25002, 4.02972, 0.52972, false}, {4.09723, 5.25, 1.75, false},
     {2.375, 5.25, 1.75, false}},
    {{6.6112, 4.505, 0.505, false}, {4.25006, 6.0, 2.0, false},
     {2.36115, 6.0, 2.0, false}},
    {{7.1944, 4.95876, 0.45876, false}, {4.62497, 6.75, 2.25, false},
     {2.56943, 6.75, 2.25, false}},
    {{7.7778, 5.39098, 0.39098, false}, {5.00002, 7.5, 2.5, false},
     {2.77779, 7.5, 2.5, false}},
    {{9.1388, 6.32, 0.32, false}, {6.00002, 9.0, 3.0, false},
     {3.33334, 9.0, 3.0, false}},
    {{10.96654, 7.584, 0.384, false}, {7.20001, 10.79999, 3.59999, false},
     {4.0, 10.79999, 3.59999, false}},
    {{13.15985, 9.10081, 0.46082, false}, {8.64003, 12.95999, 4.31999, false},
     {4.8, 12.95999, 4.31999, false}},
    {{15.79488, 10.92308, 0.55309, false}, {10.37004, 15.555, 5.185, false},
     {5.76112, 15.555, 5.185, false}},
    {{18.94777, 13.10349, 0.66348, false}, {12.44005, 18.66, 6.22, false},
     {6.91113, 18.66, 6.22, false}},
};

void add_extent(Setter& s, const TextExtent& extent) {
    add_other(s, extent.width);
    note_extent(s, extent.height, extent.depth);
}

// An accent command with an empty argument (\^{}, \~{}): TeX sets the accent's own character.
void add_bare_accent(Setter& s, int code) {
    flush_latin(s);
    const LatinCharMetrics& metrics = latin_font(s).chars[code];
    if (!metrics.present) return;
    add_other(s, metrics.width * latin_scale(s));
    note_extent(s, metrics.height * latin_scale(s), metrics.depth * latin_scale(s));
}

// The accents of the OT1 fonts, by the control symbol that writes them: their character codes.
int accent_code(unsigned char symbol) {
    switch (symbol) {
    case '`': return 0x12;
    case '\'': return 0x13;
    case '^': return 0x5E;
    case '"': return 0x7F;
    case '~': return 0x7E;
    case '=': return 0x16;
    case '.': return 0x5F;
    default: return -1;
    }
}

// An accent set over the letter at `at` (or the first in the braces there): TeX raises the
// accent by how much the letter is taller than the font's x-height, so the box is as tall as
// the accent's own height plus that.
void note_accent_height(Setter& s, int code, const std::string& bytes, std::size_t at) {
    if (at < bytes.size() && bytes[at] == '{') ++at;
    if (at >= bytes.size()) return;
    const unsigned char letter = static_cast<unsigned char>(bytes[at]);
    if (letter >= LATIN_CHAR_COUNT || !is_letter(letter)) return;
    const LatinFontMetrics& font = latin_font(s);
    if (!font.chars[code].present || !font.chars[letter].present) return;
    double raise = font.chars[letter].height > font.x_height ? font.chars[letter].height - font.x_height : 0.0;
    // LaTeX's OT1 composes \r{A} itself: the ring raised by 0.67 of the height of '!' over 1ex.
    if (code == 0x17 && letter == 'A') raise = 0.67 * (font.chars[0x21].height - font.x_height);
    note_extent(s, (font.chars[code].height + raise) * latin_scale(s), 0.0);
}

// TeX's <number> after \char at `pos`: decimal, 'octal, "hexadecimal or `character, with one
// blank after it taken. -1 when there is none.
int read_char_number(const std::string& bytes, std::size_t& pos) {
    while (pos < bytes.size() && (bytes[pos] == ' ' || bytes[pos] == '\t')) ++pos;
    if (pos >= bytes.size()) return -1;
    int value = -1;
    const char first = bytes[pos];
    if (first == '`') {
        ++pos;
        if (pos < bytes.size() && bytes[pos] == '\\') ++pos;
        if (pos >= bytes.size()) return -1;
        value = static_cast<unsigned char>(bytes[pos++]);
    } else {
        int base = 10;
        if (first == '\'') base = 8;
        if (first == '"') base = 16;
        if (base != 10) ++pos;
        while (pos < bytes.size()) {
            const char c = bytes[pos];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0 || digit >= base) break;
            value = (value < 0 ? 0 : value) * base + digit;
            if (value > 255) value = 256;
            ++pos;
        }
    }
    if (pos < bytes.size() && bytes[pos] == ' ') ++pos;
    return value;
}

// A dimension as \hspace{...} takes it: a decimal number and a unit, in points; false when the
// model does not read it (a length register, glue with plus or minus).
bool read_dimension(const std::string& text, double em, double ex, double& points) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    double sign = 1.0;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) sign = text[pos++] == '-' ? -1.0 : 1.0;
    double value = 0.0, scale = 0.0;
    bool digits = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (scale == 0.0) {
                value = value * 10 + (c - '0');
            } else {
                value += (c - '0') * scale;
                scale /= 10;
            }
        } else if ((c == '.' || c == ',') && scale == 0.0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (!digits || pos + 2 > text.size()) return false;
    const std::string unit = text.substr(pos, 2);
    std::size_t rest = pos + 2;
    while (rest < text.size() && text[rest] == ' ') ++rest;
    if (rest != text.size()) return false;
    double factor;
    if (unit == "pt") factor = 1.0;
    else if (unit == "mm") factor = 72.27 / 25.4;
    else if (unit == "cm") factor = 72.27 / 2.54;
    else if (unit == "in") factor = 72.27;
    else if (unit == "bp") factor = 72.27 / 72.0;
    else if (unit == "pc") factor = 12.0;
    else if (unit == "dd") factor = 1238.0 / 1157.0;
    else if (unit == "cc") factor = 12.0 * 1238.0 / 1157.0;
    else if (unit == "sp") factor = 1.0 / 65536.0;
    else if (unit == "em") factor = em;
    else if (unit == "ex") factor = ex;
    else return false;
    points = sign * value * factor;
    return true;
}

// A control symbol: the character after the backslash.
void add_control_symbol(Setter& s, unsigned char symbol) {
    const double em = latin_font(s).quad * latin_scale(s);
    switch (symbol) {
    case ',': add_other(s, em / 6.0); break;
    case ' ': add_space(s, false); break;
    case '&':
    case '#':
    case '$':
    case '%': add_latin(s, symbol); break;
    case '_': add_other(s, 0.36 * em); break;  // a rule 0.3 em long after a 0.06 em kern
    case '/': add_italic_correction(s, false); break;
    // LaTeX's medium math space, 4/18 of the symbol font's quad (twice its backslash's width).
    case '>': add_other(s, MATH_SYMBOLS[s.style.size].symbol.width * 2.0 * 4.0 / 18.0); break;
    default: flush_latin(s); break;            // an accent, a discretionary, or a command TeX stops at
    }
}

// The bytes as pTeX reads them: it turns each Shift-JIS character into its two EUC bytes and
// leaves every other byte as it is, then takes any two bytes of 0xA1-0xFE in a row as one
// Japanese letter. So two half-width katakana, or a lone lead byte's neighbours, can make one.
std::string read_as_ptex(const char* text) {
    std::string bytes(text);
    std::size_t pos = 0;
    while (pos + 1 < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[pos]);
        const unsigned char trail = static_cast<unsigned char>(bytes[pos + 1]);
        if (!is_sjis_pair_lead(lead) || !is_sjis_trail(trail)) {
            ++pos;
            continue;
        }
        int row = lead <= 0x9F ? (lead - 0x81) * 2 + 0x21 : (lead - 0xC1) * 2 + 0x21;
        int cell;
        if (trail >= 0x9F) {
            ++row;
            cell = trail - 0x7E;
        } else {
            cell = trail <= 0x7E ? trail - 0x1F : trail - 0x20;
        }
        if (row > 0x7E) {
            // Past the last row of JIS X 0208 (user-defined and IBM extension codes): pTeX sets nothing.
            bytes.erase(pos, 2);
            continue;
        }
        bytes[pos] = static_cast<char>(row + 0x80);
        bytes[pos + 1] = static_cast<char>(cell + 0x80);
        pos += 2;
    }
    return bytes;
}

bool is_lower_hex(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f');
}

int hex_value(unsigned char byte) {
    return byte <= '9' ? byte - '0' : byte - 'a' + 10;
}

// TeX's ^^ notation, which its reading turns into the character before anything else sees it:
// ^^ and two lower-case hex digits, or ^^ and a character whose code is moved by 64.
void replace_caret_codes(std::string& bytes) {
    std::size_t pos = 0;
    while (pos + 2 < bytes.size()) {
        if (bytes[pos] != '^' || bytes[pos + 1] != '^') {
            ++pos;
            continue;
        }
        const unsigned char first = static_cast<unsigned char>(bytes[pos + 2]);
        if (pos + 3 < bytes.size() && is_lower_hex(first) && is_lower_hex(static_cast<unsigned char>(bytes[pos + 3]))) {
            bytes.replace(pos, 4, 1, static_cast<char>(hex_value(first) * 16 + hex_value(static_cast<unsigned char>(bytes[pos + 3]))));
        } else if (first < 0x80) {
            bytes.replace(pos, 3, 1, static_cast<char>(first < 0x40 ? first + 0x40 : first - 0x40));
        } else {
            ++pos;
            continue;
        }
        // The character made may start another ^^, as in TeX.
    }
}

bool is_euc_byte(unsigned char byte) {
    return byte >= 0xA1 && byte <= 0xFE;
}

}  // namespace

TextExtent measure_text(const char* text, int size) {
    Setter s{};
    s.style.size = font_size_of(size) != nullptr ? size : NORMAL_SIZE;
    s.style.family = FAMILY_ROMAN;
    s.style.series = SERIES_MEDIUM;
    s.style.shape = SHAPE_UPRIGHT;
    s.space_factor = 1000;
    s.latin_char = NO_CHAR;
    s.last_char = NO_CHAR;
    s.space_char = NO_CHAR;
    bool unknown = false;
    std::string bytes = read_as_ptex(text);
    replace_caret_codes(bytes);
    const std::size_t length = bytes.size();
    std::size_t pos = 0;
    auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    while (pos < length) {
        const unsigned char byte = at(pos);
        if (is_euc_byte(byte) && pos + 1 < length && is_euc_byte(at(pos + 1))) {
            add_kanji(s, (byte - 0x80) * 256 + (at(pos + 1) - 0x80));
            pos += 2;
            continue;
        }
        if (byte == '%') break;
        if (byte == ' ' || byte == '\t') {
            add_space(s, true);
            // TeX reads blanks in a row as one.
            while (pos < length && (at(pos) == ' ' || at(pos) == '\t')) ++pos;
            continue;
        }
        if (byte == '\\') {
            if (pos + 1 == length) break;
            const unsigned char next = at(pos + 1);
            std::size_t end = pos + 1;
            while (end < length && (is_letter(at(end)) || is_euc_byte(at(end)))) ++end;
            if (end == pos + 1) {
                if (next == '{' || next == '}') {
                    add_extent(s, MATH_SYMBOLS[s.style.size].symbol);
                    pos += 2;
                    continue;
                }
                const int accent = accent_code(next);
                if (accent >= 0 && bytes.compare(pos + 2, 2, "{}") == 0) {
                    add_bare_accent(s, accent);
                    pos += 4;
                    continue;
                }
                if (accent >= 0) note_accent_height(s, accent, bytes, pos + 2);
                add_control_symbol(s, next);
                pos += 2;
                continue;
            }
            flush_latin(s);
            const char* name = bytes.data() + pos + 1;
            const std::string word(name, end - pos - 1);
            if (word == "char") {
                pos = end;
                const int code = read_char_number(bytes, pos);
                if (code >= 0) add_latin(s, code);
                continue;
            }
            // \symbol{NN}: \char NN, its number ended by the brace, so the blanks after it stay.
            if (word == "symbol" && end < length && at(end) == '{') {
                std::size_t close = end + 1;
                while (close < length && at(close) >= '0' && at(close) <= '9') ++close;
                if (close > end + 1 && close < length && at(close) == '}') {
                    add_latin(s, std::atoi(bytes.substr(end + 1, close - end - 1).c_str()));
                    pos = close + 1;
                    continue;
                }
            }
            if (word == "textless" || word == "textgreater" || word == "textbar") {
                add_extent(s, word == "textbar" ? MATH_SYMBOLS[s.style.size].bar : MATH_SYMBOLS[s.style.size].relation);
                pos = end;
                if (bytes.compare(pos, 2, "{}") == 0) {
                    pos += 2;
                } else {
                    while (pos < length && (at(pos) == ' ' || at(pos) == '\t')) ++pos;
                }
                continue;
            }
            if (word == "verb") {
                // The text up to the delimiter again, in the typewriter font as it stands: no
                // ligatures, each blank the font's space.
                std::size_t open = end;
                if (open < length && at(open) == '*') ++open;
                const std::size_t close = open < length ? bytes.find(bytes[open], open + 1) : std::string::npos;
                if (close != std::string::npos) {
                    const Style outer = s.style;
                    s.style.family = FAMILY_TYPEWRITER;
                    s.style.series = SERIES_MEDIUM;
                    s.style.shape = SHAPE_UPRIGHT;
                    for (std::size_t k = open + 1; k < close; ++k) {
                        if (at(k) == ' ' || at(k) == '\t') {
                            add_other(s, latin_font(s).space * latin_scale(s));
                        } else {
                            add_latin(s, at(k));
                            flush_latin(s);
                        }
                    }
                    flush_latin(s);
                    s.style = outer;
                    pos = close + 1;
                    continue;
                }
            }
            const int word_accent = word == "u" ? 0x15 : word == "v" ? 0x14 : word == "H" ? 0x7D : word == "r" ? 0x17 : -1;
            if (word_accent >= 0) {
                std::size_t after = end;
                while (after < length && (at(after) == ' ' || at(after) == '\t')) ++after;
                note_accent_height(s, word_accent, bytes, after);
            }
            if (word == "quad" || word == "qquad") {
                add_other(s, latin_font(s).quad * latin_scale(s) * (word == "quad" ? 1.0 : 2.0));
                pos = end;
                while (pos < length && (at(pos) == ' ' || at(pos) == '\t')) ++pos;
                continue;
            }
            if (word == "hspace") {
                std::size_t open = end;
                if (open < length && at(open) == '*') ++open;
                const std::size_t close = bytes.find('}', open);
                double points = 0.0;
                if (open < length && at(open) == '{' && close != std::string::npos &&
                    read_dimension(bytes.substr(open + 1, close - open - 1), latin_font(s).quad * latin_scale(s),
                                   latin_font(s).x_height * latin_scale(s), points)) {
                    add_other(s, points);
                    pos = close + 1;
                    continue;
                }
            }
            if (word == "underline") {
                std::size_t open = end;
                while (open < length && (at(open) == ' ' || at(open) == '\t')) ++open;
                if (open < length && at(open) == '{') {
                    s.groups.push_back(Group{s.style, false, true, s.depth});
                    s.depth = 0.0;
                    pos = open + 1;
                    continue;
                }
            }
            const int code = size_of_command(name, end - pos - 1);
            const FontCommand* font = find_font_command(name, end - pos - 1);
            pos = end;
            // Blanks after a command word are skipped by TeX's reading, so never a space.
            while (pos < length && (at(pos) == ' ' || at(pos) == '\t')) ++pos;
            if (code >= 0) s.style.size = code;
            if (font == nullptr) continue;
            if (font->takes_text && pos < length && at(pos) == '{') {
                s.groups.push_back(Group{s.style, true, false, 0.0});
                ++pos;
                change_font(s.style, *font);
                correct_at_text_command(s, pos < length ? at(pos) : '\0');
                continue;
            }
            change_font(s.style, *font);
            continue;
        }
        if (byte == '{') {
            flush_latin(s);
            s.groups.push_back(Group{s.style, false, false, 0.0});
        } else if (byte == '}') {
            // A '}' that closes no group of the text closes the box: what follows is set after it.
            if (s.groups.empty()) break;
            flush_latin(s);
            const Group group = s.groups.back();
            s.groups.pop_back();
            s.style = group.outer;
            if (group.corrects) correct_at_text_command(s, pos + 1 < length ? at(pos + 1) : '\0');
            if (group.underlines) s.depth = std::max(group.outer_depth, s.depth + UNDERLINE_DEPTH);
        } else if (byte == '~') {
            add_space(s, false);
        } else if (byte == '$') {
            // A formula: the one-symbol ones that quarn-check recommends as measured; any other the
            // model gives no room and marks the extent unknown (its letters are of the math italic
            // font, its signs spaced by the math rules, none of which the tables hold), but it
            // stands between the letters around it.
            std::size_t end = pos + 1;
            while (end < length && at(end) != '$') ++end;
            const std::string formula = bytes.substr(pos + 1, end - pos - 1);
            if (formula == "<" || formula == ">") {
                add_extent(s, MATH_SYMBOLS[s.style.size].relation);
            } else if (formula == "\\backslash" || formula == "\\backslash " || formula == "\\{" ||
                       formula == "\\}") {
                add_extent(s, MATH_SYMBOLS[s.style.size].symbol);
            } else if (formula == "|") {
                add_extent(s, MATH_SYMBOLS[s.style.size].bar);
            } else {
                add_other(s, 0.0);
                // One that no '$' closes stops LaTeX with an error: there is no label to fit.
                if (end < length) unknown = true;
            }
            pos = end;
        } else if (byte == '^' || byte == '_' || byte == '#' || byte == '&') {
            flush_latin(s);  // TeX stops at it: the model gives it no room
        } else {
            add_latin(s, byte);
        }
        ++pos;
    }
    flush_latin(s);
    return TextExtent{s.width, s.height, s.depth, unknown};
}
