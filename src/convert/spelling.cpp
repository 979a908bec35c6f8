// The one table of TeX spellings: what the converter writes and what the way back, the
// catalogue and its filter read as the characters that print.
#include <cstring>

#include "convert.h"
#include "utf8.h"

namespace {

// Outside math, TeX takes these for its specials (or, in OT1, prints '<', '>' and '|' as
// a Spanish exclamation mark, question mark and an em dash, '"' as a closing quote, '^' and '~'
// as accents). quarn's reader ends a line's text at any '%', so a percent sign is spelt without
// one. The typewriter font has the ASCII glyphs that OT1's text fonts lack. A spelling ends in
// "{}", a brace or a control symbol, so that TeX keeps the blank after it. The manual's table
// (quarn-convert(1), TEXT AS TYPED) is checked against this one.
const Escape ESCAPES[] = {
    {'"', "\\texttt{\\char34}", false},
    {'#', "\\#", false},
    {'$', "\\$", false},
    {'%', "\\symbol{37}", false},
    {'&', "\\&", false},
    {'<', "\\textless{}", false},
    {'>', "\\textgreater{}", false},
    {'\\', "\\textbackslash{}", true},
    {'^', "\\texttt{\\char94}", false},
    {'_', "\\texttt{\\char95}", false},
    {'{', "\\{", true},
    {'|', "\\textbar{}", false},
    {'}', "\\}", true},
    {'~', "\\texttt{\\char126}", false},
};

// What TeX makes of runs of ASCII in the text fonts: the longest first.
struct Ligature {
    const char* text;
    unsigned long code_point;
};
const Ligature LIGATURES[] = {
    {"---", 0x2014},
    {"--", 0x2013},
    {"``", 0x201C},
    {"''", 0x201D},
};

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool starts_with(const std::string& text, std::size_t pos, const char* prefix) {
    return text.compare(pos, std::strlen(prefix), prefix) == 0;
}

char at(const std::string& text, std::size_t pos) {
    return pos < text.size() ? text[pos] : '\0';
}

// The substitution whose LaTeX text is `latex`, or null. An ASCII letter pair (IJ) or a lone
// punctuation mark (', ~, -) is no spelling: the user types those as themselves.
const Substitution* find_by_latex(const std::string& latex) {
    std::size_t count = 0;
    const Substitution* table = substitutions(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].latex != nullptr && latex == table[i].latex) return &table[i];
    }
    return nullptr;
}

std::size_t skip_blanks(const std::string& text, std::size_t pos) {
    while (at(text, pos) == ' ') ++pos;
    return pos;
}

// The argument of an accent at `pos`: "{x}" or "x", x a letter or the dotless \i or \j (itself
// braced or not). Sets `base` to "x" or "\i" and returns the length, or 0.
std::size_t read_accent_argument(const std::string& text, std::size_t pos, std::string& base) {
    const bool braced = at(text, pos) == '{';
    std::size_t p = braced ? pos + 1 : pos;
    if (at(text, p) == '\\' && (at(text, p + 1) == 'i' || at(text, p + 1) == 'j') && !is_letter(at(text, p + 2))) {
        base = text.substr(p, 2);
        p += 2;
        if (!braced) return p - pos;
    } else if (braced && at(text, p) == '{' && at(text, p + 1) == '\\' &&
               (at(text, p + 2) == 'i' || at(text, p + 2) == 'j') && at(text, p + 3) == '}') {
        base = text.substr(p + 1, 2);
        p += 4;
    } else if (is_letter(at(text, p))) {
        base = text.substr(p, 1);
        ++p;
        if (!braced) return p - pos;
    } else {
        return 0;
    }
    return at(text, p) == '}' ? p + 1 - pos : 0;
}

std::size_t print(std::string& printed, unsigned long code_point, std::size_t length) {
    append_utf8(printed, code_point);
    return length;
}

// A backslash spelling at `pos`.
std::size_t read_command(const std::string& text, std::size_t pos, std::string& printed) {
    // The escapes as the converter writes them, the typewriter's glyphs among them.
    for (const Escape& e : ESCAPES) {
        if (starts_with(text, pos, e.latex)) return print(printed, static_cast<unsigned char>(e.character), std::strlen(e.latex));
    }
    const char next = at(text, pos + 1);
    if (next != '\0' && std::strchr("&#_%${}", next) != nullptr) return print(printed, next, 2);
    std::string accent, name;
    std::size_t after = pos + 1;
    if (next != '\0' && std::strchr("'`^\"~=.", next) != nullptr) {
        accent = std::string(1, next);
        after = pos + 2;
    } else if (is_letter(next)) {
        while (is_letter(at(text, after))) name += text[after++];
        if (name.size() == 1 && std::strchr("uvHcr", name[0]) != nullptr) {
            accent = name;
            const std::size_t blanks = skip_blanks(text, after);
            // A letter accent needs a blank or a brace before its argument.
            if (blanks == after && at(text, after) != '{') return 0;
            after = blanks;
        }
    }
    if (!accent.empty()) {
        std::string base;
        const std::size_t length = read_accent_argument(text, skip_blanks(text, after), base);
        if (length == 0) return 0;
        const Substitution* s = find_by_latex("\\" + accent + "{" + base + "}");
        return s != nullptr ? print(printed, s->code_point, skip_blanks(text, after) + length - pos) : 0;
    }
    if (name == "symbol") {
        // \symbol{NN}: the ASCII character of that decimal code.
        std::size_t p = after;
        if (at(text, p) != '{') return 0;
        unsigned long code = 0;
        for (++p; at(text, p) >= '0' && at(text, p) <= '9' && code < 0x100; ++p) code = code * 10 + (text[p] - '0');
        return at(text, p) == '}' && code >= 0x20 && code < 0x7F ? print(printed, code, p + 1 - pos) : 0;
    }
    if (!name.empty()) {
        // A symbol command, ended by "{}" or by the blanks that TeX takes as its end.
        const Substitution* s = find_by_latex("{\\" + name + "}");
        if (s == nullptr) s = find_by_latex("\\" + name + "{}");
        unsigned long code_point = s != nullptr ? s->code_point : NO_CHARACTER;
        for (const Escape& e : ESCAPES) {
            if (("\\" + name + "{}") == e.latex) code_point = static_cast<unsigned char>(e.character);
        }
        if (code_point == NO_CHARACTER) return 0;
        const std::size_t end = starts_with(text, after, "{}") ? after + 2 : skip_blanks(text, after);
        return print(printed, code_point, end - pos);
    }
    // The substitutions' other backslash texts: \- \, and the like.
    std::size_t count = 0;
    const Substitution* table = substitutions(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char* latex = table[i].latex;
        if (latex != nullptr && latex[0] == '\\' && starts_with(text, pos, latex)) {
            return print(printed, table[i].code_point, std::strlen(latex));
        }
    }
    return 0;
}

}  // namespace

const Escape* escapes(std::size_t& count) {
    count = sizeof ESCAPES / sizeof ESCAPES[0];
    return ESCAPES;
}

const Escape* find_escape(char character) {
    for (const Escape& e : ESCAPES) {
        if (e.character == character) return &e;
    }
    return nullptr;
}

std::size_t read_spelling(const std::string& text, std::size_t pos, std::string& printed) {
    // Most characters start no spelling: the catalogue asks at each one.
    if (pos >= text.size() || std::strchr("\\{$-`'", text[pos]) == nullptr || text[pos] == '\0') return 0;
    for (const Ligature& l : LIGATURES) {
        if (starts_with(text, pos, l.text)) return print(printed, l.code_point, std::strlen(l.text));
    }
    const char c = text[pos];
    if (c == '\\') return read_command(text, pos, printed);
    if (c == '{' && at(text, pos + 1) == '\\') {
        // A command in its own group: {\ss}, {\'e}.
        std::string inner;
        const std::size_t length = read_command(text, pos + 1, inner);
        if (length == 0 || at(text, pos + 1 + length) != '}') return 0;
        printed += inner;
        return length + 2;
    }
    if (c == '$') {
        std::size_t count = 0;
        const Substitution* table = substitutions(count);
        for (std::size_t i = 0; i < count; ++i) {
            const char* latex = table[i].latex;
            if (latex != nullptr && latex[0] == '$' && starts_with(text, pos, latex)) {
                return print(printed, table[i].code_point, std::strlen(latex));
            }
        }
    }
    return 0;
}
