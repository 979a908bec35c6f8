// The conversions: UTF-8 texts to data-file bytes, worked out from the CP932 table by hand, the
// substitutions, the line ends, the long-line warning, the errors, and the way back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "paths/paths.h"
#include "convert/utf8.h"

namespace {

// Takes the length explicitly because a std::string made from a bare pointer ends at the first
// NUL, and several inputs here hold 0x00 bytes.
std::string bytes(const char* text, std::size_t size) {
    return std::string(text, size);
}
// Works on string literals only: sizeof gives the size of the array with its terminator, so
// BYTES("a\0b") is 4 - 1 = 3 bytes. Given a pointer, sizeof would yield the pointer's size
// instead. Adjacent literals are joined before sizeof applies, so BYTES("\xC3\x9F" "e") is 3 bytes
// as well.
#define BYTES(literal) bytes(literal, sizeof literal - 1)

TEST(ConvertToDataFile, Characters) {
    struct Case {
        std::string input;
        std::string want;
        const char* shows;
    };
    // Most of these inputs open no list, so the escaping of printed lines does not apply and the
    // rows show the character table and line ends alone; "\~" staying as it is depends on that. A
    // line end gains a CR only where it has none: "a\nb\r\nc" must not become "\r\r\n" in its
    // second line.
    const Case cases[] = {
        {BYTES(""), BYTES(""), "an empty text"},
        {BYTES("*T\nRoad Songs\n*\n"), BYTES("*T\r\nRoad Songs\r\n*\r\n"), "ASCII with LF"},
        {BYTES("*T\r\nRoad\r\n"), BYTES("*T\r\nRoad\r\n"), "CR LF stays"},
        {BYTES("a\nb\r\nc"), BYTES("a\r\nb\r\nc"), "mixed line ends; the last line without one keeps none"},
        {BYTES("a\rb\r"), BYTES("a\rb\r"), "a CR without LF is text"},
        {BYTES("\n\n"), BYTES("\r\n\r\n"), "blank lines"},
        {BYTES("\xEF\xBB\xBF*T\n"), BYTES("*T\r\n"), "the byte order mark goes"},
        {BYTES("\xEF\xBB\xBF"), BYTES(""), "only the byte order mark"},
        {BYTES("a\0b\x1A\n"), BYTES("a\0b\x1A\r\n"), "NUL and Ctrl-Z pass"},
        {BYTES("\\~"), BYTES("\\~"), "backslash and tilde stay ASCII"},
        {BYTES("\xE3\x81\x82"), BYTES("\x82\xA0"), "hiragana a"},
        {BYTES("\xE5\xA4\x8F\xE3\x81\xAE"), BYTES("\x89\xC4\x82\xCC"), "kanji and hiragana"},
        {BYTES("\xEF\xBD\x9E"), BYTES("\x81\x60"), "full-width tilde U+FF5E"},
        {BYTES("\xE3\x80\x9C"), BYTES("\x81\x60"), "wave dash U+301C, the same code"},
        {BYTES("\xEF\xBC\x8D\xE2\x88\x92"), BYTES("\x81\x7C\x81\x7C"), "full-width hyphen-minus and minus sign"},
        {BYTES("\xE2\x88\xA5\xE2\x80\x96"), BYTES("\x81\x61\x81\x61"), "parallel sign and double vertical line"},
        {BYTES("\xEF\xBF\xA2\xC2\xAC"), BYTES("\x81\xCA\x81\xCA"), "not signs"},
        {BYTES("\xC2\xA2\xC2\xA3"), BYTES("\x81\x91\x81\x92"), "cent, pound"},
        {BYTES("\xE2\x91\xA0\xE2\x85\xA0\xE2\x85\xB0"), BYTES("\x87\x40\x87\x54\xFA\x40"),
         "circled one, roman one and small roman one from the extension rows"},
        {BYTES("\xE7\xBA\x8A\xE2\x89\x92"), BYTES("\xFA\x5C\x81\xE0"), "repeated characters as Microsoft writes them"},
        {BYTES("\xC2\xA7\xC2\xB0\xC3\x97"), BYTES("\x81\x98\x81\x8B\x81\x7E"), "Latin-1 signs CP932 has"},
        {BYTES("\xE3\x80\x80"), BYTES("\x81\x40"), "the ideographic space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult result;
        // The return value, the error count and the message list are checked separately, since a
        // warning leaves the first two untouched. An empty list therefore says more than success
        // does: none of these characters may even be warned about.
        EXPECT_TRUE(convert_to_data_file(c.input, result));
        EXPECT_EQ(result.output, c.want);
        EXPECT_EQ(result.errors, 0);
        EXPECT_TRUE(result.messages.empty());
    }
}

TEST(ConvertToDataFile, Substitutions) {
    struct Case {
        std::string input;
        std::string want;
        const char* shows;
    };
    const Case cases[] = {
        {BYTES("Caf\xC3\xA9"), BYTES("Caf\\'{e}"), "e acute"},
        {BYTES("Stra\xC3\x9F" "e"), BYTES("Stra{\\ss}e"), "sharp s"},
        {BYTES("\xC3\xB8\xC3\x98"), BYTES("{\\o}{\\O}"), "o with stroke"},
        {BYTES("\xC3\xAD\xC3\xAF"), BYTES("\\'{\\i}\\\"{\\i}"), "accents on the dotless i"},
        {BYTES("\xC3\x85\xC3\xA7\xC3\xB1"), BYTES("{\\AA}\\c{c}\\~{n}"), "ring, cedilla, tilde"},
        {BYTES("\xC5\x81\xC3\xB3" "d\xC5\xBA"), BYTES("{\\L}\\'{o}d\\'{z}"), "Latin Extended-A"},
        {BYTES("\xC5\x91\xC5\xAF\xC4\x8D\xC5\x93"), BYTES("\\H{o}\\r{u}\\v{c}{\\oe}"), "double acute, ring, caron, oe"},
        {BYTES("\xC2\xA9" "2026 \xC2\xAE\xE2\x84\xA2"), BYTES("\\copyright{}2026 \\textregistered{}\\texttrademark{}"),
         "copyright, registered, trade mark"},
        {BYTES("1\xE2\x80\x93" "2"), BYTES("1--2"), "en dash"},
        {BYTES("\xC2\xBD\xE2\x82\xAC"), BYTES("\\textonehalf{}\\texteuro{}"), "one half, euro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult result;
        EXPECT_TRUE(convert_to_data_file(c.input, result));
        EXPECT_EQ(result.output, c.want);
        // No message here means that these forms are read back as the characters they came from;
        // the ones that are not are in the next test.
        EXPECT_TRUE(result.messages.empty());
    }
}

// The substitutions that cannot come back as typed: written as before, with the warning that
// --to-utf8 gives them back as their spelling or CP932 character.
TEST(ConvertToDataFile, SubstitutionsThatDoNotComeBack) {
    struct Case {
        std::string input;
        std::string want;
        // Counted in characters from 1, not in bytes, and it names the first such character of the
        // line. Two of them still give one message: the micro sign and the middle dot share the
        // warning at column 1, and U+FEFF inside a line is covered by the zero-width space at
        // column 2. At the start of a file U+FEFF is the byte order mark and goes without a
        // warning.
        long column;
        const char* shows;
    };
    const Case cases[] = {
        {BYTES("\xC2\xB5\xC2\xB7"), BYTES("\x83\xCA\x81\x45"), 1, "micro sign and middle dot to CP932 characters"},
        {BYTES("a\xE2\x80\x8B" "b\xEF\xBB\xBF" "c"), BYTES("abc"), 2, "zero-width spaces go"},
        {BYTES("Don\xE2\x80\x99t"), BYTES("Don't"), 4, "a right quote beside Latin text"},
        {BYTES("\xC2\xA5" "500"), BYTES("\x81\x8F" "500"), 1, "yen sign: the full-width one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult result;
        EXPECT_TRUE(convert_to_data_file(c.input, result));
        EXPECT_EQ(result.output, c.want);
        // ASSERT, because the lines below index messages[0] and an empty list would be read out of
        // bounds.
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_FALSE(result.messages[0].error);
        EXPECT_EQ(result.messages[0].column, c.column);
        // Only the fixed beginning is compared, since the rest of the message depends on the row.
        // The 33 is the length of that beginning and has to change together with it.
        EXPECT_EQ(result.messages[0].text.compare(0, 33, "--to-utf8 gives this line back as"), 0);
    }
}

// A text line prints as typed: TeX's specials and OT1's '<' '>' '|' escaped, a backslash
// command and math as they are, the comment and the option block as they are.
TEST(ConvertToDataFile, TextPrintsAsTyped) {
    // Both strings hold the bare line; the loop adds the list around it and the line ends.
    struct Case {
        const char* line;   // a track line of side A
        const char* want;
        const char* shows;
    };
    // What a character means depends on its surroundings, so many rows come in pairs. '%' is text
    // directly after a character ("100%") but opens a comment after a blank ("100 %"); '<' and '>'
    // are an option block at the end of the line only; '$' is math when a second one closes it and
    // a printed sign when it stands alone.
    const Case cases[] = {
        {"Simon & Garfunkel", "Simon \\& Garfunkel", "ampersand"},
        {"R&B Hits #1", "R\\&B Hits \\#1", "ampersand and number sign"},
        {"snake_case", "snake\\texttt{\\char95}case", "underscore: the typewriter's, a glyph rather than OT1's rule"},
        {"100% Pure Love", "100\\symbol{37} Pure Love", "a percent sign after a digit, spelt without '%'"},
        {"Love 100 % real", "Love 100 % real", "a percent sign after a blank starts the comment"},
        {"a<b>|c", "a\\textless{}b\\textgreater{}\\textbar{}c", "less, greater and bar"},
        {"Song <r>", "Song <r>", "an option block at the end stays"},
        {"a>b <c\\>", "a\\textgreater{}b <c\\>", "a '>' before the option block"},
        {"x <y> z", "x \\textless{}y\\textgreater{} z", "angle brackets in mid-line are text"},
        {"$5 Bill", "\\$5 Bill", "a lone dollar sign"},
        {"$x^2_1$ & $a<b$", "$x^2_1$ \\& $a<b$", "math between two dollar signs as it is"},
        {"\\textbf{R&B}", "\\textbf{R\\&B}", "a command as it is, a bare special in its argument escaped"},
        {"\\& \\# \\_", "\\& \\# \\_", "escapes typed as TeX stay"},
        {"50\\%", "50\\symbol{37}", "TeX's \\% spelt without '%' too"},
        {"Motorhead % 1977 <r>", "Motorhead % 1977 <r>", "the comment holds the block: all as typed"},
        {"\\", "\\", "a backslash at the end"},
        {"x^2", "x\\texttt{\\char94}2", "a circumflex outside math: the typewriter's"},
        {"Song #9 ~ The Return", "Song \\#9 \\texttt{\\char126} The Return", "a tilde, not TeX's tie"},
        {"\"From the New World\"", "\\texttt{\\char34}From the New World\\texttt{\\char34}",
         "straight double quotes, not OT1's closing ones"},
        {"50% off", "50\\symbol{37} off", "the blank after an escape kept"},
        {"\\textbf{a} {b}", "\\textbf{a} {b}", "braces group in a text's lines"},
        {"$a~b^c$ ~", "$a~b^c$ \\texttt{\\char126}", "a tie and a superscript in math as they are"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult result;
        // The line has to stand inside a list that prints, here side A's, or nothing would be
        // escaped. ASSERT ends the whole test at the first line that does not convert. The
        // messages are not looked at, because rows with TeX typed by hand, such as "\&", do get a
        // warning, as RoundTrip shows.
        ASSERT_TRUE(convert_to_data_file(std::string("#A\n") + c.line + "\n*\n", result));
        EXPECT_EQ(result.output, std::string("#A\r\n") + c.want + "\r\n*\r\n");
    }
}

// Only the lines that print are escaped: directive, settings and comment lines stay as typed.
TEST(ConvertToDataFile, LinesThatDoNotPrint) {
    // The same '#' meets three rules in one text: "#T", "#P" and "#A" outside a list open one,
    // "#1" inside side A's list is a track and becomes "\#1", and "# & <x>" after the closing '*'
    // is outside again and stays. The settings between "#P" and "*" form a list too, but one that
    // does not print, so their '#' is kept.
    ConvertResult result;
    ASSERT_TRUE(convert_to_data_file(
        BYTES("% #1 & 100%\n#T\nA&B\n*\n#P\n-n 1 #\n*\n#A\n#1\n*\n# & <x>\n"), result));
    EXPECT_EQ(result.output,
              BYTES("% #1 & 100%\r\n#T\r\nA\\&B\r\n*\r\n#P\r\n-n 1 #\r\n*\r\n#A\r\n\\#1\r\n*\r\n# & <x>\r\n"));
    // Escapes that the program adds itself are undone by the way back, so they cause no warning.
    EXPECT_TRUE(result.messages.empty());
}

// Half-width katakana are written full-width, a voiced or semi-voiced mark joined where the two
// make one character (NFKC's result, worked out by hand), with one warning for the line.
TEST(ConvertToDataFile, HalfWidthKatakana) {
    struct Case {
        std::string line;
        std::string want;
        const char* shows;
    };
    // A mark joins the letter before it only if CP932 has the pair as one character: the two
    // characters U+FF76 and U+FF9E become the single code 0x83 0x4B, but after U+FF71 the mark has
    // nothing to join and is written as a character of its own, 0x81 0x4B. The result can thus
    // have fewer characters than the input, never a lost mark.
    const Case cases[] = {
        {BYTES("\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85"), BYTES("\x83\x4A\x83\x5E\x83\x4A\x83\x69"),
         "ｶﾀｶﾅ as カタカナ"},
        {BYTES("\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE\x9F\xEF\xBD\xB3\xEF\xBE\x9E"), BYTES("\x83\x4B\x83\x70\x83\x94"),
         "ｶﾞ ﾊﾟ ｳﾞ as ガ パ ヴ"},
        {BYTES("\xEF\xBD\xB1\xEF\xBE\x9F"), BYTES("\x83\x41\x81\x4B"), "ｱﾟ: no such character, ア and ゜"},
        {BYTES("\xEF\xBE\x9E"), BYTES("\x81\x4A"), "a mark alone: ゛"},
        {BYTES("\xEF\xBD\xA1\xEF\xBD\xA2\xEF\xBD\xA3\xEF\xBD\xA4\xEF\xBD\xA5\xEF\xBD\xB0"),
         BYTES("\x81\x42\x81\x75\x81\x76\x81\x41\x81\x45\x81\x5B"), "punctuation and the long vowel mark"},
        {BYTES("\xEF\xBE\x8E\xEF\xBE\x9F\xEF\xBE\x9D"), BYTES("\x83\x7C\x83\x93"), "ﾎﾟﾝ as ポン, the last row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult result;
        ASSERT_TRUE(convert_to_data_file("#A\n" + c.line + "\n", result));
        EXPECT_EQ(result.output, "#A\r\n" + c.want + "\r\n");
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].line, 2);
        // The 40 is the length of the fixed beginning with its opening bracket; what stands inside
        // the brackets is not compared.
        EXPECT_EQ(result.messages[0].text.compare(0, 40, "half-width katakana written full-width ("), 0);
    }
}

// In a comment, which never prints, a character without a Shift-JIS form is kept by its name.
TEST(ConvertToDataFile, CommentsKeepEveryCharacter) {
    // One ConvertResult serves for all conversions in this test, so it also needs a conversion to
    // start from an empty result. If output were appended or messages kept, the comparisons
    // further down would fail.
    ConvertResult result;
    ASSERT_TRUE(convert_to_data_file(BYTES("% \xF0\x9F\x98\x80 ok\n#A\nx % \xC4\x99\n"), result));
    // A character that would stop the conversion in a printed line is replaced by "U+" and its
    // code here, so the conversion succeeds. U+0119 in the second comment shows that this holds
    // for a comment behind a track as well as for a line that is all comment.
    EXPECT_EQ(result.output, BYTES("% U+1F600 ok\r\n#A\r\nx % U+0119\r\n"));
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_EQ(result.messages[0].line, 1);
    // '%' is column 1 and the blank column 2, so the emoji is at 3 although it takes four bytes.
    // In the second line "x % " puts the letter at 5.
    EXPECT_EQ(result.messages[0].column, 3);
    EXPECT_FALSE(result.messages[0].error);
    EXPECT_EQ(result.messages[0].text, "in a comment, U+1F600 '\xF0\x9F\x98\x80' (GRINNING FACE) has no Shift-JIS form: "
                                       "written as U+1F600, since a comment never prints");
    EXPECT_EQ(result.messages[1].column, 5);
    // Outside the comment it is still an error.
    ASSERT_FALSE(convert_to_data_file(BYTES("#A\n\xF0\x9F\x98\x80 % x\n"), result));
    // Where the comment begins matters, not whether the line has one: the same emoji before the
    // '%' belongs to the printed text and is an error.
    EXPECT_EQ(result.errors, 1);
    // Half-width katakana in a track's comment stay half-width (ｶ 0xB6, ﾅ 0xC5, as iconv
    // writes them), and come back as typed; also right after the blank that starts the comment.
    for (const char* before : {"x ", " "}) {
        SCOPED_TRACE(before);
        // The second round has nothing but a blank before the '%', so the comment is found at the
        // second character of the line. Outside a comment these two katakana would be written
        // full-width, and the way back could not give them as typed.
        const std::string typed = std::string("#A\n") + before + "%\xEF\xBD\xB6\xEF\xBE\x85\n";
        ASSERT_TRUE(convert_to_data_file(typed, result));
        EXPECT_EQ(result.output, std::string("#A\r\n") + before + "%\xB6\xC5\r\n");
        ConvertResult back;
        ASSERT_TRUE(convert_to_utf8(result.output, back));
        EXPECT_EQ(back.output, typed);
    }
}

// UTF-8 to a data file and back is the identity for every text converted without a warning;
// a TeX spelling the user typed comes back as what it prints, and is warned about.
TEST(RoundTrip, Texts) {
    struct Case {
        std::string line;
        bool warned;
        // Used only when warned is true; otherwise the line itself is expected back and this stays
        // empty.
        std::string back;   // when warned
        const char* shows;
    };
    // The warning is the promise under test. Text that gets none must return unchanged, even where
    // its spelling in the data file is quite different: "100%" goes out with \symbol{37} and comes
    // home as '%'. Typed TeX cannot keep that promise: "\&" and a typed '&' are the same bytes in
    // the data file, so both come back as '&'.
    const Case cases[] = {
        {BYTES("Simon & Garfunkel"), false, "", "ampersand"},
        {BYTES("R&B Hits #1 100% a_b <x> y|z $5"), false, "", "every escape"},
        {BYTES("Mot\xC3\xB6rhead"), false, "", "o umlaut"},
        {BYTES("Dvo\xC5\x99\xC3\xA1k"), false, "", "r caron, a acute"},
        {BYTES("Les Champs-\xC3\x89lys\xC3\xA9" "es"), false, "", "capital E acute"},
        {BYTES("Na\xC3\xAFve \xE2\x80\x94 Beyonc\xC3\xA9"), false, "", "dotless i with diaeresis, em dash"},
        {BYTES("Stra\xC3\x9F" "e \xC3\x85ngstr\xC3\xB6m \xC5\x93uvre"), false, "", "symbol commands"},
        {BYTES("1\xE2\x80\x93" "2 \xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\xA6 \xE2\x82\xAC"), false, "",
         "en dash, double quotes, ellipsis, euro"},
        {BYTES("FM\xE6\x9D\xB1\xE4\xBA\xAC & CD"), false, "", "Japanese beside an escape"},
        {BYTES("\\textbf{R&B} $x^2$"), false, "", "a command and math"},
        {BYTES("x^2 ~ \"Q\""), false, "", "circumflex, tilde and straight quotes"},
        {BYTES("a\xC2\xA0" "b"), false, "", "a no-break space, TeX's tie"},
        {BYTES("\\&"), true, "&", "TeX's ampersand comes back as it prints"},
        {BYTES("Caf\\'{e} ---"), true, "Caf\xC3\xA9 \xE2\x80\x94", "TeX's accent and dash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult forward, back;
        ASSERT_TRUE(convert_to_data_file("#A\n" + c.line + "\n*\n", forward));
        // Compared as an equality, so a warning too many fails just as a missing one does; a
        // needless warning would tell the user of a loss that does not occur.
        EXPECT_EQ(!forward.messages.empty(), c.warned);
        ASSERT_TRUE(convert_to_utf8(forward.output, back));
        // The line ends differ between the two forms: forward.output has CR LF, and the text that
        // comes back has LF again, as typed.
        EXPECT_EQ(back.output, "#A\n" + (c.warned ? c.back : c.line) + "\n*\n");
    }
}

// The one table of spellings, read as the catalogue and the way back read them.
TEST(Spellings, Read) {
    struct Case {
        const char* text;
        const char* printed;    // "" when no spelling starts there
        // The bytes consumed from the start of the text, not the length of what is printed; 0
        // means that no spelling starts there and the caller has to take the byte as it is.
        std::size_t length;
    };
    // TeX's rule for names decides the lengths. A command made of letters takes the blanks after
    // it, so "\ss x" consumes 4 bytes and "\ss{}x" 5, while "\ssx" is another command and gives 0.
    // For the same reason "\v r" is an accent and "\vr" is not, but "\'e" needs no separator. Of
    // "--" and "---" the longer has to win, or an em dash would read as an en dash and a hyphen.
    const Case cases[] = {
        {"\\'e", "\xC3\xA9", 3},          {"\\'{e}", "\xC3\xA9", 5},        {"\\\"o", "\xC3\xB6", 3},
        {"\\v{r}", "\xC5\x99", 5},        {"\\v r", "\xC5\x99", 4},         {"\\vr", "", 0},
        {"\\c{c}", "\xC3\xA7", 5},        {"\\c c", "\xC3\xA7", 4},         {"\\~n", "\xC3\xB1", 3},
        {"\\ss", "\xC3\x9F", 3},          {"{\\ss}", "\xC3\x9F", 5},        {"\\ss{}x", "\xC3\x9F", 5},
        {"\\ss x", "\xC3\x9F", 4},        {"\\ssx", "", 0},                 {"\\\"{\\i}", "\xC3\xAF", 6},
        {"\\'\\i", "\xC3\xAD", 4},        {"---", "\xE2\x80\x94", 3},       {"--", "\xE2\x80\x93", 2},
        {"-", "", 0},                     {"``", "\xE2\x80\x9C", 2},        {"''", "\xE2\x80\x9D", 2},
        {"'", "", 0},                     {"\\&", "&", 2},                  {"\\%", "%", 2},
        {"\\#", "#", 2},                  {"\\_", "_", 2},                  {"\\symbol{37}", "%", 11},
        {"\\textless{}", "<", 11},        {"\\textgreater{}", ">", 14},     {"\\textbar{}", "|", 10},
        {"\\ldots{}", "\xE2\x80\xA6", 8}, {"$\\bullet$", "\xE2\x80\xA2", 9}, {"\\textbf{x}", "", 0},
        {"{\\'E}", "\xC3\x89", 5},        {"\\'x", "", 0},                  {"~", "", 0},
        {"\"", "", 0},                     {"\\texttt{\\char34}", "\"", 16}, {"\\texttt{\\char94}", "^", 16},
        {"\\texttt{\\char126}", "~", 17}, {"\\textbackslash{}", "\\", 16}, {"\\{", "{", 2},
        {"\\}", "}", 2},                  {"\\texttt{\\char95}", "_", 16}, {"\\texttt{\\char65}", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared anew for each row, so that a text without a spelling must leave it empty; a
        // value from the row before cannot slip through.
        std::string printed;
        EXPECT_EQ(read_spelling(c.text, 0, printed), c.length);
        EXPECT_EQ(printed, c.printed);
    }
}

// Plain text prints as typed wherever it stands: every character of the escapes' table escaped,
// a '*' at its start too, no comment, math, command or option block, the control characters
// blanks, the half-width katakana full-width; and the way back gives the text.
TEST(ConvertPlainText, PrintsAsTyped) {
    // Unlike a text's line, this input has no TeX in it at all, so "back" equals "text" except
    // where characters are given up: control characters return as blanks and half-width katakana
    // as full-width.
    struct Case {
        std::string text;
        std::string want;   // CP932
        std::string back;   // what --to-utf8 gives back
        const char* shows;
    };
    // A star is dangerous only at the start, where it would read as a directive or as the end of
    // the list; hence "*" becomes "\symbol{42}" but "A*B *" is untouched. A backslash is spelt out
    // as well, so "\textbf{x}" prints its own letters and braces instead of setting a bold x.
    const Case cases[] = {
        {"Simon & Garfunkel", "Simon \\& Garfunkel", "Simon & Garfunkel", "ampersand"},
        {"R&B Hits #1", "R\\&B Hits \\#1", "R&B Hits #1", "ampersand and number sign"},
        {"Earth, Wind & Fire", "Earth, Wind \\& Fire", "Earth, Wind & Fire", "comma and ampersand"},
        {"100% Pure Love", "100\\symbol{37} Pure Love", "100% Pure Love", "a percent sign after a digit"},
        {"50 % off", "50 \\symbol{37} off", "50 % off", "a percent sign after a blank: no comment"},
        {"% of", "\\symbol{37} of", "% of", "a percent sign at the start: no comment line"},
        {"*B Injected", "\\symbol{42}B Injected", "*B Injected", "a star at the start: no directive"},
        {"*", "\\symbol{42}", "*", "a star alone: no end of the list"},
        {"A*B *", "A*B *", "A*B *", "a star elsewhere as it is"},
        {"Song <r>", "Song \\textless{}r\\textgreater{}", "Song <r>", "no option block at the end"},
        {"Song <c\\>", "Song \\textless{}c\\textbackslash{}\\textgreater{}", "Song <c\\>", "nor <c\\>"},
        {"$x^2$", "\\$x\\texttt{\\char94}2\\$", "$x^2$", "no math"},
        {"\\textbf{x}", "\\textbackslash{}textbf\\{x\\}", "\\textbf{x}", "no command, no group"},
        {"a~b \"c\" d_e f|g", "a\\texttt{\\char126}b \\texttt{\\char34}c\\texttt{\\char34} d\\texttt{\\char95}e f\\textbar{}g",
         "a~b \"c\" d_e f|g", "tilde, straight quotes, underscore, bar"},
        {BYTES("a\tb\x1A" "c\x00" "d"), "a b c d", "a b c d", "a tab, a Ctrl-Z and a NUL as blanks"},
        {BYTES("\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBE\x9D"), BYTES("\x83\x4B\x83\x93"), BYTES("\xE3\x82\xAC\xE3\x83\xB3"),
         "half-width katakana full-width, the voiced mark joined"},
        {BYTES("Mot\xC3\xB6rhead"), "Mot\\\"{o}rhead", BYTES("Mot\xC3\xB6rhead"), "a substitution as in a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult result;
        ASSERT_TRUE(convert_plain_text(c.text, result));
        EXPECT_EQ(result.output, c.want);
        // Reads the single line back without a list around it, so the spelling alone has to carry
        // the text.
        EXPECT_EQ(data_line_to_utf8(result.output), c.back);
        // The text's line for a UTF-8 editor converts to the same bytes.
        ConvertResult as_line;
        // plain_text_line gives the text in the form that a line of a UTF-8 file needs, so this
        // compares two routes to the same bytes: directly through convert_plain_text, and through
        // an editable line and convert_to_data_file. They must stay in step when an escape is
        // added.
        ASSERT_TRUE(convert_to_data_file("#A\n" + plain_text_line(c.text) + "\n*\n", as_line));
        EXPECT_EQ(as_line.output, "#A\r\n" + c.want + "\r\n*\r\n");
        // A data file that holds it comes back from --to-utf8 (and opens in quarn-studio) as a
        // text that converts to the same data file: never a directive, a comment or a block.
        const std::string data = "*A\r\n" + c.want + "\r\nNext\r\n*\r\n";
        // The goal is equal data files, not equal texts. "Next" and the closing '*' follow the row
        // on purpose: a star that lost its escape on the way would end the list early, and the
        // lines after it would be read outside a list.
        ConvertResult utf8, again;
        ASSERT_TRUE(convert_to_utf8(data, utf8));
        ASSERT_TRUE(convert_to_data_file(utf8.output, again));
        // Compared with the bytes put in, so a spelling that comes back as something else that
        // prints alike still fails.
        EXPECT_EQ(again.output, data);
    }
}

// A '*' where quarn's reader starts the second piece of a long line is escaped too; one byte
// earlier or later it is not at a piece's start.
TEST(ConvertPlainText, StarAtAPieceStart) {
    struct Case {
        std::size_t before;     // the bytes before the '*'
        bool escaped;
    };
    // A piece is 255 bytes and offsets count from 0, so pieces begin at 255 and 510. With 254
    // bytes before it the star is the last byte of the first piece, and with 256 it is the second
    // byte of the second; both are harmless.
    const Case cases[] = {{254, false}, {255, true}, {256, false}, {510, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ConvertResult result;
        ASSERT_TRUE(convert_plain_text(std::string(c.before, 'a') + "*B", result));
        // The escape begins exactly where the star stood, so the second piece then starts with a
        // backslash.
        EXPECT_EQ(result.output, std::string(c.before, 'a') + (c.escaped ? "\\symbol{42}B" : "*B"));
    }
}

// An error names the column of the plain text, not of its spelling.
TEST(ConvertPlainText, ErrorsAtTheTextsColumns) {
    ConvertResult result;
    // The three ampersands grow to "\&\&\&", which would put the emoji at column 8 if the
    // converted line were counted. The user sees the plain text, where it is the fifth character.
    EXPECT_FALSE(convert_plain_text(BYTES("&&& \xF0\x9F\x98\x80"), result));
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_TRUE(result.messages[0].error);
    EXPECT_EQ(result.messages[0].column, 5);
    // A failed conversion gives no partial output, so a caller cannot write half a text by
    // mistake.
    EXPECT_EQ(result.output, "");
}

// Dashes, quotes and the ellipsis take their LaTeX form beside Latin text and their Japanese
// full-width form beside Japanese text.
TEST(ConvertToDataFile, ByNeighbours) {
    struct Case {
        std::string input;
        std::string want;
        const char* shows;
    };
    // The neighbour is the nearest character that decides, not the adjacent one: blanks are passed
    // over, as in "Star - Live" with an em dash, and so are other quotes, so both quotes in the
    // last row but one look through to the 'A'. One Latin side is enough for the LaTeX form; with
    // no neighbour at all the full-width one is used.
    const Case cases[] = {
        {BYTES("Highway Star \xE2\x80\x94 Live"), BYTES("Highway Star --- Live"), "em dash between words"},
        {BYTES("\xE5\xA4\x8F\xE2\x80\x94\xE7\xA7\x8B"), BYTES("\x89\xC4\x81\x5C\x8F\x48"), "em dash between kanji"},
        {BYTES("\xE5\xA4\x8F \xE2\x80\x94 Live"), BYTES("\x89\xC4 --- Live"), "Latin on one side is enough"},
        {BYTES("\xE2\x80\x94"), BYTES("\x81\x5C"), "alone: Japanese"},
        {BYTES("Don\xE2\x80\x99t"), BYTES("Don't"), "apostrophe"},
        {BYTES("\xE2\x80\x9CHi\xE2\x80\x9D"), BYTES("``Hi''"), "double quotes around Latin"},
        {BYTES("\xE2\x80\x98" "90s"), BYTES("`90s"), "a digit counts as Latin"},
        {BYTES("\xE2\x80\x9C\xE5\xA4\x8F\xE2\x80\x9D"), BYTES("\x81\x67\x89\xC4\x81\x68"), "double quotes around kanji"},
        {BYTES("Wait\xE2\x80\xA6"), BYTES("Wait\\ldots{}"), "ellipsis after a word"},
        {BYTES("\xE5\xA4\x8F\xE2\x80\xA6"), BYTES("\x89\xC4\x81\x63"), "ellipsis after a kanji"},
        {BYTES("\xE2\x80\x9C\xE2\x80\x98" "A"), BYTES("```A"), "quotes passed over to the letter"},
        {BYTES("\xC3\xA9\xE2\x80\x99"), BYTES("\\'{e}'"), "a Latin letter with an accent counts as Latin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // The messages are left out of the check because the right quote in "Don't" gives its
        // warning that it does not come back.
        ConvertResult result;
        EXPECT_TRUE(convert_to_data_file(c.input, result));
        EXPECT_EQ(result.output, c.want);
    }
}

TEST(ConvertToDataFile, Errors) {
    struct Case {
        std::string input;
        long line;
        // Starts at 1 and does not count a byte order mark, while the byte offset in the message
        // starts at 0 and does: for the mark followed by "a" and 0xFF they are column 2 and offset
        // 4.
        long column;
        const char* want;
    };
    // Broken sequences are reported whole, once: 0xE3 0x81 before a line end is one error, and the
    // line end is not taken for the third byte. Wide encodings come before any of this, and the
    // order of their marks matters: 0xFF 0xFE begins both the UTF-16LE and the UTF-32LE mark, so
    // the four-byte one has to be tried first.
    const Case cases[] = {
        {BYTES("ok \xF0\x9F\x98\x80"), 1, 4,
         "U+1F600 '\xF0\x9F\x98\x80' (GRINNING FACE) has no Shift-JIS form; leave it out or write it with other "
         "characters"},
        {BYTES("*T\n\xC3\x90"), 2, 1,
         "U+00D0 '\xC3\x90' (LATIN CAPITAL LETTER ETH) has no Shift-JIS form; write D instead"},
        {BYTES("\xC4\x85"), 1, 1, "U+0105 '\xC4\x85' (LATIN SMALL LETTER A WITH OGONEK) has no Shift-JIS form; write a instead"},
        {BYTES("\xC2\xAB"), 1, 1,
         "U+00AB '\xC2\xAB' (LEFT-POINTING DOUBLE ANGLE QUOTATION MARK) has no Shift-JIS form; write \xE2\x89\xAA or `` "
         "instead"},
        {BYTES("e\xCC\x81"), 1, 2,
         "U+0301 '\xCC\x81' (COMBINING ACUTE ACCENT) has no Shift-JIS form; write the letter and its accent as one "
         "character (NFC)"},
        {BYTES("\xF0\xA0\xAE\xB7"), 1, 1, "U+20BB7 '\xF0\xA0\xAE\xB7' has no Shift-JIS form; leave it out or write it with other characters"},
        {BYTES("\xC2\x85"), 1, 1, "U+0085 has no Shift-JIS form; leave it out or write it with other characters"},
        {BYTES("\xEF\xBB\xBF" "a\xFF"), 1, 2, "invalid UTF-8 at byte offset 4: the byte 0xFF begins no UTF-8 character"},
        {BYTES("a\n\x80"), 2, 1, "invalid UTF-8 at byte offset 2: the byte 0x80 continues no character"},
        {BYTES("\xC3"), 1, 1, "invalid UTF-8 at byte offset 0: the lead byte 0xC3 needs 1 continuation byte and has none"},
        {BYTES("\xE3\x81\n"), 1, 1, "invalid UTF-8 at byte offset 0: the lead byte 0xE3 needs 2 continuation bytes and has 1"},
        {BYTES("\xE0\x80\xAF"), 1, 1, "invalid UTF-8 at byte offset 0: 0xE0 0x80 0xAF is an overlong form of U+002F"},
        {BYTES("\xC0" "A"), 1, 1, "invalid UTF-8 at byte offset 0: the byte 0xC0 begins no UTF-8 character"},
        {BYTES("\xED\xA0\x80"), 1, 1, "invalid UTF-8 at byte offset 0: 0xED 0xA0 0x80 is the surrogate U+D800, which UTF-8 never holds"},
        {BYTES("\xFF\xFE*\0T\0"), 1, 1,
         "this file is UTF-16LE (it starts with the byte order mark 0xFF 0xFE), not UTF-8; save it as UTF-8, or "
         "convert it with iconv -f UTF-16LE -t UTF-8"},
        {BYTES("\xFE\xFF\0*"), 1, 1,
         "this file is UTF-16BE (it starts with the byte order mark 0xFE 0xFF), not UTF-8; save it as UTF-8, or "
         "convert it with iconv -f UTF-16BE -t UTF-8"},
        {BYTES("\xFF\xFE\0\0*\0\0\0"), 1, 1,
         "this file is UTF-32LE (it starts with the byte order mark 0xFF 0xFE 0x00 0x00), not UTF-8; save it as "
         "UTF-8, or convert it with iconv -f UTF-32LE -t UTF-8"},
        {BYTES("\0\0\xFE\xFF\0\0\0*"), 1, 1,
         "this file is UTF-32BE (it starts with the byte order mark 0x00 0x00 0xFE 0xFF), not UTF-8; save it as "
         "UTF-8, or convert it with iconv -f UTF-32BE -t UTF-8"},
        {BYTES("*\0T\0\r\0\n\0"), 1, 1,
         "this file is UTF-16LE (no byte order mark, but its 0x00 bytes fall where UTF-16LE has them), not UTF-8; "
         "save it as UTF-8, or convert it with iconv -f UTF-16LE -t UTF-8"},
        {BYTES("\0\0\0*\0\0\0\n"), 1, 1,
         "this file is UTF-32BE (no byte order mark, but its 0x00 bytes fall where UTF-32BE has them), not UTF-8; "
         "save it as UTF-8, or convert it with iconv -f UTF-32BE -t UTF-8"},
        {BYTES("\xF4\x90\x80\x80"), 1, 1, "invalid UTF-8 at byte offset 0: 0xF4 0x90 0x80 0x80 is past U+10FFFF, the last code point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        ConvertResult result;
        EXPECT_FALSE(convert_to_data_file(c.input, result));
        // The output must be empty even for "ok " before the emoji, where three characters had
        // already been converted.
        EXPECT_EQ(result.output, "");
        // For the wide files one message stands for the whole input; without that, a UTF-16 file
        // would give errors about single bytes that say nothing of the real cause.
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.errors, 1);
        EXPECT_TRUE(result.messages[0].error);
        EXPECT_EQ(result.messages[0].line, c.line);
        EXPECT_EQ(result.messages[0].column, c.column);
        EXPECT_EQ(result.messages[0].text, c.want);
    }
}

TEST(ConvertToDataFile, EveryErrorReported) {
    ConvertResult result;
    // An emoji with its variation selector, which goes silently but keeps its column; a stray
    // byte; two lines.
    EXPECT_FALSE(convert_to_data_file(BYTES("\xE2\x9D\xA4\xEF\xB8\x8F x \x80\n\xF0\x9F\x8E\xB5 \xF0\x9F\x8E\xB6\n"), result));
    // An error does not stop the conversion, so the user can correct a file in one pass. The list
    // is in the order of the text.
    ASSERT_EQ(result.messages.size(), 4u);
    EXPECT_EQ(result.errors, 4);
    // In the first line the heart is column 1, its variation selector 2, then come a blank, the
    // 'x' and a blank, which puts the stray byte at 6. Dropping the selector from the count would
    // give 5.
    const long where[4][2] = {{1, 1}, {1, 6}, {2, 1}, {2, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result.messages[i].line, where[i][0]);
        EXPECT_EQ(result.messages[i].column, where[i][1]);
    }
    EXPECT_EQ(result.output, "");
}

// A file in UTF-16 or UTF-32 without a byte order mark, told by where its 0x00 bytes fall. The
// wide texts are iconv's (iconv -f UTF-8 -t UTF-16LE ...), of "*T", "夏の終わりに" and of
// "一　夏の曲", whose 一 (U+4E00) and ideographic space (U+3000) hold 0x00 bytes of their own.
TEST(FindWideEncoding, WithoutAMark) {
    struct Case {
        std::string input;
        // UTF-16LE has the 0x00 of an ASCII character at odd offsets and UTF-16BE at even ones; in
        // UTF-32 three of four bytes are 0x00.
        WideEncoding want;
        const char* shows;
    };
    // Counting 0x00 bytes by position is not enough. In UTF-16LE U+4E00 is 00 4E, with its zero on
    // the side where UTF-16BE would have it, so the decoded text has to make sense too. The short
    // rows set the other limit: "*\0T\0" is accepted, but "a\0b\n" has no zero in its second pair,
    // which would read as U+0A62, and stays a stray NUL.
    const Case cases[] = {
        {BYTES("\x2a\x00\x54\x00\x0d\x00\x0a\x00\x0f\x59\x6e\x30\x42\x7d\x8f\x30\x8a\x30\x6b\x30\x0d\x00\x0a\x00"),
         UTF16_LE, "UTF-16LE, ASCII and Japanese"},
        {BYTES("\x00\x2a\x00\x54\x00\x0d\x00\x0a\x59\x0f\x30\x6e\x7d\x42\x30\x8f\x30\x8a\x30\x6b\x00\x0d\x00\x0a"),
         UTF16_BE, "UTF-16BE, ASCII and Japanese"},
        {BYTES("\x2a\x00\x00\x00\x54\x00\x00\x00\x0d\x00\x00\x00\x0a\x00\x00\x00\x0f\x59\x00\x00\x6e\x30\x00\x00"),
         UTF32_LE, "UTF-32LE"},
        {BYTES("\x00\x00\x00\x2a\x00\x00\x00\x54\x00\x00\x00\x0d\x00\x00\x00\x0a\x00\x00\x59\x0f\x00\x00\x30\x6e"),
         UTF32_BE, "UTF-32BE"},
        {BYTES("\x00\x4e\x00\x30\x0f\x59\x6e\x30\xf2\x66\x0a\x00"), UTF16_LE,
         "UTF-16LE, Japanese only, with 0x00 on both sides"},
        {BYTES("\x4e\x00\x30\x00\x59\x0f\x30\x6e\x66\xf2\x00\x0a"), UTF16_BE,
         "UTF-16BE, Japanese only, with 0x00 on both sides"},
        {BYTES("\x41\x00\x3d\xd8\x00\xde\x0a\x00"), UTF16_LE, "UTF-16LE with a surrogate pair (an emoji)"},
        {BYTES("*\0T\0"), UTF16_LE, "a short line of ASCII without its line end"},
        {std::string(300, 'a') + std::string("\0", 1), NOT_WIDE, "0x00 past the bytes looked at"},
        {BYTES("hello\0world"), NOT_WIDE, "a text with a stray 0x00: as UTF-16 it is no text"},
        {BYTES("a\0b\n"), NOT_WIDE, "0x00 in a short line of UTF-8"},
        {BYTES("*T\r\n\x89\xC4\r\n"), NOT_WIDE, "a Shift-JIS data file"},
        {BYTES("*T\n\xE5\xA4\x8F\n"), NOT_WIDE, "a UTF-8 text"},
        {BYTES("\0\0\0\0\0\0\0\0"), NOT_WIDE, "0x00 bytes alone"},
        {BYTES("\0"), NOT_WIDE, "one 0x00 byte"},
        {"", NOT_WIDE, "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const WideText found = find_wide_encoding(c.input);
        EXPECT_EQ(found.encoding, c.want);
        // A size of 0 tells the caller that no bytes are to be skipped as a mark; it holds for
        // texts that are not wide too.
        EXPECT_EQ(found.bom_size, 0u);
    }
}

// Past MESSAGE_LIMIT messages, errors and warnings are counted, not listed: a file of a million
// bad bytes is reported in twenty lines and a count.
TEST(ConvertToDataFile, MessagesPastTheLimit) {
    const std::string a256(256, 'a');
    std::string long_lines;
    // 25 lines of 256 bytes, one over what quarn reads at once, so each gives one warning and no
    // error.
    for (int i = 0; i < 25; ++i) long_lines += a256 + "\n";
    struct Case {
        std::string input;
        bool to_utf8;
        // Counts the listed and the unlisted ones together, so 21 bad bytes give 21 here, 20 in
        // the list and 1 in unlisted_errors.
        long errors;
        long unlisted_errors;
        long unlisted_warnings;
        // The size of the list, which errors and warnings share: with 21 errors before it, a long
        // line's warning finds the list full and is only counted.
        std::size_t listed;
        const char* last_listed;   // the text of the last listed message
        const char* shows;
    };
    const Case cases[] = {
        {std::string(20, '\xFF'), false, 20, 0, 0, 20,
         "invalid UTF-8 at byte offset 19: the byte 0xFF begins no UTF-8 character", "20 errors: all listed"},
        {std::string(21, '\xFF'), false, 21, 1, 0, 20,
         "invalid UTF-8 at byte offset 19: the byte 0xFF begins no UTF-8 character", "21 errors: one counted"},
        {std::string(100000, '\xFF'), false, 100000, 99980, 0, 20,
         "invalid UTF-8 at byte offset 19: the byte 0xFF begins no UTF-8 character", "a hundred thousand"},
        {long_lines, false, 0, 0, 5, 20,
         "this line is 256 bytes long in Shift-JIS, more than the 255 that quarn reads at once: quarn reads it in 2 "
         "pieces, each a line of its own, the second from column 256 on; break the line or shorten it",
         "25 long lines: 5 warnings counted"},
        {std::string(21, '\xFF') + "\n" + a256, false, 21, 1, 1, 20,
         "invalid UTF-8 at byte offset 19: the byte 0xFF begins no UTF-8 character", "errors and a warning counted"},
        {std::string(1000, '\x80'), true, 1000, 980, 0, 20, "the byte 0x80 at byte offset 19 is no CP932 character",
         "to UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult result;
        // Both directions keep the same limit, so the flag chooses the function and the checks
        // below stay the same.
        const bool converted = c.to_utf8 ? convert_to_utf8(c.input, result) : convert_to_data_file(c.input, result);
        // Success depends on the number of errors alone. The 25 long lines convert although five
        // of their warnings are not listed.
        EXPECT_EQ(converted, c.errors == 0);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(result.unlisted_errors, c.unlisted_errors);
        EXPECT_EQ(result.unlisted_warnings, c.unlisted_warnings);
        ASSERT_EQ(result.messages.size(), c.listed);
        // The first messages are kept, not the last: with bad bytes from offset 0 on, the
        // twentieth is at offset 19 however many follow. The size was asserted above, so back()
        // has an element to return.
        EXPECT_EQ(result.messages.back().text, c.last_listed);
    }
}

// quarn reads at most 255 bytes of a line at once (CR LF not counted): a longer converted line
// is a warning that names it; the data file is written all the same.
TEST(ConvertToDataFile, LongLines) {
    const std::string a254(254, 'a'), a255(255, 'a'), a256(256, 'a');
    std::string kana127;
    std::string kana127_sjis;
    // 127 kana are 381 bytes of UTF-8 but 254 of Shift-JIS. With an 'a' added the line is 382
    // bytes in and 255 out, so it gets a warning only if the wrong length is measured.
    for (int i = 0; i < 127; ++i) {
        kana127 += "\xE3\x81\x82";   // あ
        kana127_sjis += "\x82\xA0";
    }
    std::string e52, e52_sjis;
    // The opposite case: 104 bytes in become 52 * 5 = 260 out, over the limit only after the
    // substitution.
    for (int i = 0; i < 52; ++i) {
        e52 += "\xC3\xA9";           // é, two bytes here, five as \'{e}
        e52_sjis += "\\'{e}";
    }
    struct Case {
        std::string input;
        std::string want;
        // Null means that no message at all may come, not merely that its text is not compared.
        const char* warning;
        const char* shows;
    };
    // The column in the warning is that of the typed text at the cut. Of the 52 accents the 52nd
    // starts at byte 51 * 5 + 1 = 256, so the second piece begins at column 52. After 254 letters
    // a kana covers bytes 255 and 256, so the cut falls between its two bytes. A line of 511 bytes
    // is 255 + 255 + 1, which makes three pieces.
    const Case cases[] = {
        {a254 + "\n", a254 + "\r\n", nullptr, "254 bytes"},
        {a255 + "\n", a255 + "\r\n", nullptr, "255 bytes: read whole, its line end then alone"},
        {a255 + "\r\n", a255 + "\r\n", nullptr, "255 bytes with CR LF"},
        {kana127 + "a\n", kana127_sjis + "a\r\n", nullptr, "255 bytes of Shift-JIS from 382 of UTF-8"},
        {a256 + "\n", a256 + "\r\n",
         "this line is 256 bytes long in Shift-JIS, more than the 255 that quarn reads at once: quarn reads it in 2 "
         "pieces, each a line of its own, the second from column 256 on; break the line or shorten it",
         "256 bytes"},
        {a254 + "\xE3\x81\x82", a254 + "\x82\xA0",
         "this line is 256 bytes long in Shift-JIS, more than the 255 that quarn reads at once: quarn reads it in 2 "
         "pieces, each a line of its own, the second from the middle of the character at column 255 on; break the "
         "line or shorten it",
         "a double-byte character across the cut, no line end"},
        {e52 + "\n", e52_sjis + "\r\n",
         "this line is 260 bytes long in Shift-JIS, more than the 255 that quarn reads at once: quarn reads it in 2 "
         "pieces, each a line of its own, the second from column 52 on; break the line or shorten it",
         "104 bytes of UTF-8 that grow to 260, the 52nd character starting at byte 256"},
        {"x\n" + a255 + a255 + "a\n", "x\r\n" + a255 + a255 + "a\r\n",
         "this line is 511 bytes long in Shift-JIS, more than the 255 that quarn reads at once: quarn reads it in 3 "
         "pieces, each a line of its own, the second from column 256 on; break the line or shorten it",
         "three pieces, second line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult result;
        EXPECT_TRUE(convert_to_data_file(c.input, result));
        EXPECT_EQ(result.output, c.want);
        if (c.warning == nullptr) {
            EXPECT_TRUE(result.messages.empty());
        } else {
            ASSERT_EQ(result.messages.size(), 1u);
            EXPECT_FALSE(result.messages[0].error);
            // The one input that starts with an 'x' has a short line before the long one; the
            // others have the long line first.
            EXPECT_EQ(result.messages[0].line, c.input[0] == 'x' ? 2 : 1);
            // 0 is no column: the warning concerns the whole line, and the place of the cut is in
            // its text.
            EXPECT_EQ(result.messages[0].column, 0);
            EXPECT_EQ(result.messages[0].text, c.warning);
        }
    }
}

TEST(ConvertToUtf8, Characters) {
    struct Case {
        std::string input;
        std::string want;
        const char* shows;
    };
    // Second bytes must be taken together with their lead byte: 0x83 0x5C is one katakana, and its
    // 0x5C must not start a TeX command. The codes 0xED 0x40 and 0xFA 0x5C give the same kanji, of
    // which the way to the data file writes 0xFA 0x5C. Half-width katakana keep their width here,
    // since only printed lines on the way out are widened.
    const Case cases[] = {
        {BYTES(""), BYTES(""), "empty"},
        {BYTES("*T\r\nRoad\r\n"), BYTES("*T\nRoad\n"), "CR LF to LF"},
        {BYTES("a\nb"), BYTES("a\nb"), "LF stays, no line end added"},
        {BYTES("a\rb"), BYTES("a\rb"), "a CR without LF stays"},
        {BYTES("\\~\x1A"), BYTES("\\~\x1A"), "backslash, tilde, Ctrl-Z"},
        {BYTES("a~b"), BYTES("a\xC2\xA0" "b"), "TeX's tie as the no-break space it prints"},
        {BYTES("\x82\xA0\x89\xC4"), BYTES("\xE3\x81\x82\xE5\xA4\x8F"), "hiragana and kanji"},
        {BYTES("\xB1\xDF"), BYTES("\xEF\xBD\xB1\xEF\xBE\x9F"), "half-width katakana"},
        {BYTES("\x81\x60\x81\x5C\x81\x7C"), BYTES("\xEF\xBD\x9E\xE2\x80\x95\xEF\xBC\x8D"), "tilde, bar, minus: Microsoft's forms"},
        {BYTES("\xED\x40\xFA\x5C"), BYTES("\xE7\xBA\x8A\xE7\xBA\x8A"), "one kanji from both extension sets"},
        {BYTES("\xF0\x40"), BYTES("\xEE\x80\x80"), "user-defined area to the private use area"},
        {BYTES("\x83\x5C\x95\x5C"), BYTES("\xE3\x82\xBD\xE8\xA1\xA8"), "second byte 0x5C: no backslash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        ConvertResult result;
        EXPECT_TRUE(convert_to_utf8(c.input, result));
        EXPECT_EQ(result.output, c.want);
        EXPECT_TRUE(result.messages.empty());
    }
}

TEST(ConvertToUtf8, Errors) {
    struct Case {
        std::string input;
        long line;
        long column;
        const char* want;
    };
    // A lead byte fails in three ways, with a message for each: the line ends after it, the next
    // byte is out of range for a second byte (0x39), or the pair is well formed but no character
    // is assigned to it (0x85 0x40). Columns count characters, so after one kana a lone lead byte
    // is at column 2 and offset 2.
    const Case cases[] = {
        {BYTES("\x80"), 1, 1, "the byte 0x80 at byte offset 0 is no CP932 character"},
        {BYTES("ab\xA0"), 1, 3, "the byte 0xA0 at byte offset 2 is no CP932 character"},
        {BYTES("a\r\n\xFD"), 2, 1, "the byte 0xFD at byte offset 3 is no CP932 character"},
        {BYTES("\x82\xA0\x82"), 1, 2, "the lead byte 0x82 at byte offset 2 ends its line without its second byte"},
        {BYTES("\x82\r\n"), 1, 1, "the lead byte 0x82 at byte offset 0 ends its line without its second byte"},
        {BYTES("\x82" "9"), 1, 1,
         "the lead byte 0x82 at byte offset 0 is followed by 0x39, which ends no double-byte character"},
        {BYTES("\x85\x40"), 1, 1, "the bytes 0x85 0x40 at byte offset 0 are no CP932 character"},
        {BYTES("\xFC\x4C"), 1, 1, "the bytes 0xFC 0x4C at byte offset 0 are no CP932 character"},
        {BYTES("\0*\0T\0\r\0\n"), 1, 1,
         "this file is UTF-16BE (no byte order mark, but its 0x00 bytes fall where UTF-16BE has them), not a data "
         "file (Shift-JIS); save it as UTF-8, or convert it with iconv -f UTF-16BE -t UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        ConvertResult result;
        EXPECT_FALSE(convert_to_utf8(c.input, result));
        // As on the way out, an error leaves no output, even when good characters came before it.
        EXPECT_EQ(result.output, "");
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].line, c.line);
        EXPECT_EQ(result.messages[0].column, c.column);
        EXPECT_EQ(result.messages[0].text, c.want);
    }
}

// Each substitution is either LaTeX text in ASCII or a character that CP932 writes, and none
// stands for a character that CP932 writes itself, except the neighbour-chosen ones.
TEST(Substitutions, Table) {
    std::size_t count;
    const Substitution* table = substitutions(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Substitution& s = table[i];
        SCOPED_TRACE(s.code_point);
        // Strictly ascending order also rules out a code point that is listed twice.
        if (i > 0) {
            EXPECT_LT(table[i - 1].code_point, s.code_point);
        }
        // The two fields give three kinds of entry: latex alone, character alone, or both, where
        // the neighbours choose. An empty latex is not a null one; it means that the character is
        // dropped, which the manual lists as "nothing".
        EXPECT_TRUE(s.latex != nullptr || s.character != 0);
        if (s.latex != nullptr) {
            // The form is written into the data file as it is, so a byte outside printable ASCII
            // would reach it without passing the CP932 table. An empty form passes the loop.
            for (const char* p = s.latex; *p != '\0'; ++p) {
                EXPECT_TRUE(*p >= ' ' && *p < 0x7F);
            }
        }
        if (s.character != 0) {
            // unicode_to_cp932 returns a negative number for a character that it cannot write, so
            // this keeps a replacement from needing a replacement itself.
            EXPECT_GE(unicode_to_cp932(s.character), 0);
        }
        const bool by_neighbours = s.latex != nullptr && s.character != 0;
        // An entry for a character that CP932 has would normally take that character away from the
        // user; it is allowed only where the full-width form is still reachable beside Japanese
        // text.
        if (unicode_to_cp932(s.code_point) >= 0) {
            EXPECT_TRUE(by_neighbours);
        }
        // A suggestion belongs to an error message, and a character with a substitution raises no
        // such error, so an entry in both tables would contradict itself.
        EXPECT_EQ(find_suggestion(s.code_point), nullptr);
    }
}

TEST(LooksLikeUtf8, Rule) {
    struct Case {
        std::string input;
        bool want;
        const char* shows;
    };
    // ASCII alone is valid in both encodings and counts as a data file. A byte order mark settles
    // the question even if invalid bytes follow; without one the whole input must be valid and
    // hold a multi-byte character, so one broken sequence at the end is enough for false. 0xCE
    // 0xA9 is valid in both, and UTF-8 wins.
    const Case cases[] = {
        {BYTES(""), false, "empty"},
        {BYTES("*T\r\nRoad\r\n"), false, "ASCII is a data file"},
        {BYTES("\xEF\xBB\xBF"), true, "a byte order mark alone"},
        {BYTES("\xEF\xBB\xBF\x82\xA0"), true, "a byte order mark before anything"},
        {BYTES("*T\n\xE5\xA4\x8F\n"), true, "valid UTF-8 with a multi-byte character"},
        {BYTES("*T\r\n\x89\xC4\r\n"), false, "Shift-JIS"},
        {BYTES("\xE5\xA4\x8F\x82"), false, "UTF-8 that breaks at the end"},
        {BYTES("\xC3\xA9\xED\xA0\x80"), false, "a surrogate is no UTF-8"},
        {BYTES("\xC0\xAF"), false, "an overlong form is no UTF-8"},
        {BYTES("\xCE\xA9"), true, "two bytes that read as half-width katakana too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(looks_like_utf8(c.input.data(), c.input.size()), c.want);
    }
}

TEST(DefaultOutputName, Extension) {
    struct Case {
        const char* input;
        // Comes with its dot, because it replaces the old extension dot and all.
        const char* extension;
        const char* want;
    };
    // Only the last dot of the file name counts: "a.b.txt" keeps its ".b", and the dot in
    // "dir.d/TAPE" belongs to a directory, so the extension is appended instead of cutting the
    // path.
    const Case cases[] = {
        {"TAPE.txt", ".DAT", "TAPE.DAT"},
        {"TAPE", ".DAT", "TAPE.DAT"},
        {"dir.d/TAPE", ".DAT", "dir.d/TAPE.DAT"},
        {"a.b.txt", ".DAT", "a.b.DAT"},
        {"TAPE.DAT", ".txt", "TAPE.txt"},
        {"my tape.txt", ".DAT", "my tape.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(default_output_name(c.input, c.extension), c.want);
    }
}

}  // namespace

namespace {

// The manual's list of substitutions is the table's: one line per substitution, in its order,
// "U+XXXX  CHARACTER  FORM" with the backslashes of the form written as roff's \e.
std::string roff(const char* latex) {
    std::string text;
    // roff takes a bare backslash as the start of its own escapes, so the manual's source has to
    // write \e to print one.
    for (const char* p = latex; *p != '\0'; ++p) text += *p == '\\' ? std::string("\\e") : std::string(1, *p);
    // An empty form would leave nothing to compare in the manual, so a dropped character is listed
    // with this word.
    return text.empty() ? "nothing" : text;
}

std::string utf8(unsigned long code_point) {
    ConvertResult result;
    // The character must be one that CP932 has, which the Table test checks for the substitutions.
    // The detour through CP932 needs no UTF-8 encoder here and gives the form that --to-utf8 would
    // show.
    const long code = unicode_to_cp932(code_point);
    // A code above 0xFF is two bytes, the lead byte first: 0x8145 becomes 0x81 0x45. Smaller codes
    // are a single byte, and a 0x00 in front of them would be a character of its own.
    std::string data = code > 0xFF ? std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}
                                   : std::string(1, static_cast<char>(code));
    convert_to_utf8(data, result);
    return result.output;
}

TEST(Substitutions, ListedInTheManual) {
    // QUARN_SOURCE_DIR has to be a string literal set by the build, since it is joined with the
    // path by the compiler; the test reads the manual in the source tree.
    std::FILE* file = std::fopen(QUARN_SOURCE_DIR "/man/quarn-convert.1", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<std::string> listed;
    char line[512];
    // fgets hands a line longer than the buffer over in parts, so a listed line has to fit in 511
    // bytes to be seen whole.
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // The pattern is "U+", four digits and two blanks. The size is tested first because
        // compare throws when its start lies past the end of the string.
        if (text.size() > 8 && text.compare(0, 2, "U+") == 0 && text.compare(6, 2, "  ") == 0) listed.push_back(text);
    }
    std::fclose(file);
    std::size_t count;
    const Substitution* table = substitutions(count);
    // ASSERT, since the loop indexes listed with the table's count; it also catches an entry that
    // only one of the two lists has.
    ASSERT_EQ(listed.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const Substitution& s = table[i];
        char code[16];
        std::snprintf(code, sizeof code, "U+%04lX  ", s.code_point);
        std::string form;
        if (s.latex != nullptr && s.character != 0) {
            // The same three kinds of entry as in the Table test, each with its own wording. A
            // character alone is followed by its code, because many full-width signs look like the
            // one they replace.
            form = roff(s.latex) + " beside Latin text, " + utf8(s.character) + " beside Japanese";
        } else if (s.latex != nullptr) {
            form = roff(s.latex);
        } else {
            char written[16];
            std::snprintf(written, sizeof written, " (U+%04lX)", s.character);
            form = utf8(s.character) + written;
        }
        SCOPED_TRACE(listed[i]);
        // The code opens the line and the form closes it; the character printed between them is
        // not compared.
        EXPECT_EQ(listed[i].compare(0, 8, code), 0);
        // Guards the subtraction below: sizes are unsigned, and a line shorter than its form would
        // wrap to a huge start for substr.
        ASSERT_GE(listed[i].size(), form.size());
        EXPECT_EQ(listed[i].substr(listed[i].size() - form.size()), form);
        // The two blanks show that the form starts there. Without them, a manual line with extra
        // text directly before the right form would pass.
        EXPECT_EQ(listed[i].substr(listed[i].size() - form.size() - 2, 2), "  ");
    }
}

// The manual's table of escapes is the program's: in TEXT AS TYPED, one row per escape in the
// table's order, "CHARACTER<tab>ESCAPE<tab>WHY" with roff's \e for a backslash, the escapes
// that a text's lines keep as TeX marked "plain text only".
TEST(Escapes, ListedInTheManual) {
    std::FILE* file = std::fopen(QUARN_SOURCE_DIR "/man/quarn-convert.1", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<std::string> rows;
    // Two states, because the section has running text before its table, which must not be
    // collected as rows.
    bool in_section = false, in_table = false;
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // Set anew at each section heading, so the next heading switches it off again.
        if (text.compare(0, 4, ".SH ") == 0) in_section = text == ".SH TEXT AS TYPED";
        // The order of the branches keeps the markup out of the rows: the ".ta" line opens the
        // table and the ".fi" line closes it, and neither is pushed. Whatever stands between them
        // counts as a row, so a comment or blank line added there in the manual breaks the count.
        if (in_section && text.compare(0, 4, ".ta ") == 0) in_table = true;
        else if (in_table && text == ".fi") in_table = false;
        else if (in_table) rows.push_back(text);
    }
    std::fclose(file);
    std::size_t count = 0;
    const Escape* table = escapes(count);
    ASSERT_EQ(rows.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i]);
        // A row without a tab is caught as well: npos + 1 wraps to 0, the second search starts
        // over and finds nothing, and the ASSERT stops before any substr.
        const std::size_t tab = rows[i].find('\t'), second = rows[i].find('\t', tab + 1);
        ASSERT_NE(second, std::string::npos);
        EXPECT_EQ(rows[i].substr(0, tab), table[i].character == '\\' ? "\\e" : std::string(1, table[i].character));
        EXPECT_EQ(rows[i].substr(tab + 1, second - tab - 1), roff(table[i].latex));
        // The mark must be there exactly when tex_in_text is set, so a forgotten one fails as does
        // one too many. Braces show the difference: in a text's line they group, while in plain
        // text they are printed as \{ and \}. The 16 is the length of the mark with its colon.
        EXPECT_EQ(rows[i].compare(second + 1, 16, "plain text only:") == 0, table[i].tex_in_text);
        // Compares addresses, not contents: the lookup must return this very entry, so a character
        // listed twice would fail at one of its two places.
        EXPECT_EQ(find_escape(table[i].character), &table[i]);
    }
}

}  // namespace
