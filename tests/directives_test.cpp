// The directives, run over whole data files given in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datafile/datafile.h"
#include "test_support.h"

namespace {

// Runs complete label data files, written as string literals, through load_label and compares the
// resulting LabelData field by field, then checks parse_decimal by itself. load starts from a
// fresh LabelData on each call, so a field the file does not set shows its starting value and no
// row depends on the one before it. The second byte of a directive line picks the directive, which
// then takes the following lines itself, so many rows turn on whether a line was read as content
// or as the next directive.
LabelData load(const std::string& bytes) {
    LabelData data;
    load_label(bytes, data);
    return data;
}

TEST(ApplyDirective, SingleLineDirectivesAndSelection) {
    struct Case {
        std::string file;
        const char* date;
        const char* shows;
    };
    // A directive line is judged by its second byte once blocks and comments are removed: "D"
    // alone has none, and "<r>" becomes an empty line. The value is the next line that is neither
    // blank nor a comment, even if it starts with '*'.
    const Case cases[] = {
        {"xD\r\n1994\r\n", "1994", "any first byte"},
        {"*D\r\n1994\r\n", "1994", "a '*' directive line"},
        {"\x82" "D\r\n1994\r\n", "1994", "the second byte of a double-byte character"},
        {"D\r\n1994\r\n", "", "the letter alone selects nothing"},
        {"xd\r\n1994\r\nxC\r\n1995\r\n", "", "lower case and unused capitals select nothing"},
        {"<r>\r\nxD\r\n1994\r\n", "1994", "an empty line has no second byte"},
        {"xD <c> % note\r\n1994\r\n", "1994", "block and comment are off before the letter"},
        {"*D\r\n% comment\r\n\r\n1994\r\n", "1994", "comment and blank lines skipped"},
        {"*D\r\n*B\r\nSong\r\n*\r\n", "*B", "a '*' line is the value and is not carried out"},
        {"*D\r\n1994\r\n*D\r\n1995\r\n", "1995", "the later one wins"},
        {"*D\r\n1994\r\n*D\r\n% only a comment\r\n", "1994", "end of file keeps the earlier text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const LabelData data = load(c.file);
        EXPECT_STREQ(data.date_text, c.date);
        // This matters for the row holding "*B" and "Song": had "*B" been carried out as well as
        // stored, "Song" would have become an entry and the count would be 1.
        EXPECT_EQ(data.sides[SIDE_B].count, 0);
    }
    const LabelData data = load("*I\r\nNormal\r\n*N\r\nDolby B\r\n*S\r\nFM\r\n");
    EXPECT_STREQ(data.bias_text, "Normal");
    EXPECT_STREQ(data.nr_text, "Dolby B");
    EXPECT_STREQ(data.source_text, "FM");
}

TEST(ApplyDirective, TitleOutcomes) {
    struct Case {
        std::string file;
        const char* line_1;
        const char* line_2;
        int last;
        const char* separator;
        const char* date;  // the next line was read as a directive line when the date is set
        const char* shows;
    };
    const Case cases[] = {
        {"*T\r\nL1\r\nL2\r\n*D\r\n1994\r\n", "L1", "L2", 1, "/", "1994", "two lines, no end line"},
        {"*T\r\nL1\r\n*\r\n*D\r\n1994\r\n", "L1", "", 0, "", "1994", "one line and its '*' line"},
        {"*T\r\nL1\r\n", "L1", "", 0, "", "", "one line, then end of file"},
        {"*T\r\n*x\r\n*D\r\n1994\r\n", "*x", "", 0, "", "1994", "a '*' line is title line 1"},
        {"*T\r\n", "", "", 0, "", "", "end of file at once"},
        {"", "", "", 0, "/", "", "no title directive"},
        {"*T\r\nA\r\n*\r\n*T\r\nB\r\nC\r\n", "B", "C", 1, "", "", "separator once emptied stays empty"},
        {"*T\r\nA\r\nB\r\n*T\r\n*\r\n", "*", "B", 1, "/", "", "a '*' line keeps the earlier line 2"},
        {"*T\r\nA\r\nB\r\n*T\r\n", "A", "B", 1, "/", "", "end of file keeps the earlier title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const LabelData data = load(c.file);
        EXPECT_STREQ(data.title_lines[0], c.line_1);
        EXPECT_STREQ(data.title_lines[1], c.line_2);
        EXPECT_EQ(data.title_last, c.last);
        EXPECT_STREQ(data.title_separator, c.separator);
        EXPECT_STREQ(data.date_text, c.date);
    }
}

TEST(ApplyDirective, SideListCounts) {
    struct Case {
        std::string file;
        int count_a;
        int count_b;
        const char* shows;
    };
    // A list ends at a '*' line, at end of file or once it holds 30 entries. After the 30th entry
    // the next line is already a directive line, so "xB" opens side B there, while a lone '*' has
    // no second byte and selects nothing. A new list for the same side replaces the count only if
    // it gets at least one entry: A, B, C and then D gives 1, but A, B and then an immediate '*'
    // stays at 2.
    const Case cases[] = {
        {"*A\r\nOne\r\nTwo\r\nThree\r\n*\r\n", 3, 0, "three entries"},
        {"*A\r\nOne\r\n\r\n<r>\r\n*\r\n", 2, 0, "blank line makes no entry, a block alone does"},
        {"*A\r\n*\r\n", 0, 0, "a '*' line first"},
        {"*A\r\nOne\r\nTwo\r\n", 2, 0, "end of file ends the list"},
        {"*A\r\n" + lines(1, 29, "t") + "*\r\n", 29, 0, "29 entries"},
        {"*A\r\n" + lines(1, 30, "t") + "*\r\n", 30, 0, "30 entries, the '*' line does nothing"},
        {"*A\r\n" + lines(1, 30, "t") + "xB\r\nb1\r\n*\r\n", 30, 1, "a 31st line starts side B"},
        {"*A\r\n" + lines(1, 31, "t") + "*\r\n", 30, 0, "a 31st ordinary line selects nothing"},
        {"*A\r\nA\r\nB\r\nC\r\n*\r\n*A\r\nD\r\n*\r\n", 1, 0, "a shorter second list"},
        {"*A\r\nA\r\nB\r\n*\r\n*A\r\n*\r\n", 2, 0, "a '*' line first keeps the count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const LabelData data = load(c.file);
        EXPECT_EQ(data.sides[SIDE_A].count, c.count_a);
        EXPECT_EQ(data.sides[SIDE_B].count, c.count_b);
    }
}

TEST(ApplyDirective, SideListEntries) {
    const LabelData data = load("*B\r\nIntro <r>\r\nSkit <c\\>\r\nOutro\r\n*\r\n*B\r\n*end <c>\r\n");
    const SideList& side = data.sides[SIDE_B];
    // An assertion, since the entry checks below only make sense when all three entries were
    // stored.
    ASSERT_EQ(side.count, 3);
    // The second list met a '*' line first: entry 0 holds that line, count stays.
    EXPECT_STREQ(side.entries[0].text, "*end ");
    // The "<c>" block gives an empty alignment string, whereas "Outro", which has no block, shows
    // the preset "l".
    EXPECT_STREQ(side.entries[0].align, "");
    EXPECT_EQ(side.entries[0].unnumbered, 0);
    EXPECT_STREQ(side.entries[1].text, "Skit ");
    EXPECT_STREQ(side.entries[1].align, "");
    // The backslash inside the block, a single one in the data, sets this flag; the same block
    // also gives the alignment. The blank before the block stays in the text.
    EXPECT_EQ(side.entries[1].unnumbered, 1);
    EXPECT_STREQ(side.entries[2].text, "Outro");
    EXPECT_STREQ(side.entries[2].align, "l");

    // End of file at once: entry 0 keeps its text; its alignment and flag are preset again.
    const LabelData kept = load("*A\r\nSong <r\\>\r\n*\r\n*A\r\n% end\r\n");
    EXPECT_EQ(kept.sides[SIDE_A].count, 1);
    EXPECT_STREQ(kept.sides[SIDE_A].entries[0].text, "Song ");
    EXPECT_STREQ(kept.sides[SIDE_A].entries[0].align, "l");
    EXPECT_EQ(kept.sides[SIDE_A].entries[0].unnumbered, 0);
}

TEST(ApplyDirective, PrintSettings) {
    // The integer settings are the fourth byte of the line minus '0', with no digit check: "xn 12"
    // gives 1, "xn A" gives 65 - 48 = 17, and a line too short to have that byte gives 0 - 48 =
    // -48. The byte counts as signed, so 0xFF gives -1 - 48 = -49. Width and height are parsed as
    // decimals from the same position, so "xw60" reads just "0".
    struct Case {
        const char* line;
        int numbering, list_size, title_size, seal_size, case_kind;
        double width, height;
    };
    // Starting values: 1, 3, 5, 2, 0, 80, 12.
    const Case cases[] = {
        {"xn 0", 0, 3, 5, 2, 0, 80, 12},      {"xs 9", 1, 9, 5, 2, 0, 80, 12},
        {"xt 0", 1, 3, 0, 2, 0, 80, 12},      {"xa 4", 1, 3, 5, 4, 0, 80, 12},
        {"xc 1", 1, 3, 5, 2, 1, 80, 12},      {"xw 60", 1, 3, 5, 2, 0, 60, 12},
        {"xh 12.5", 1, 3, 5, 2, 0, 80, 12.5}, {"xn 12", 1, 3, 5, 2, 0, 80, 12},
        {"xn 1.5", 1, 3, 5, 2, 0, 80, 12},    {"xn1", -48, 3, 5, 2, 0, 80, 12},
        {"xn ", -48, 3, 5, 2, 0, 80, 12},     {"xn", -48, 3, 5, 2, 0, 80, 12},
        {"xn A", 17, 3, 5, 2, 0, 80, 12},     {"xn  1", -16, 3, 5, 2, 0, 80, 12},
        {"xc \xFF", 1, 3, 5, 2, -49, 80, 12}, {"xc \x80", 1, 3, 5, 2, -176, 80, 12},
        {"xw60", 1, 3, 5, 2, 0, 0, 12},       {"xw abc", 1, 3, 5, 2, 0, 0, 12},
        {"xw 7.5mm", 1, 3, 5, 2, 0, 7.5, 12}, {"xw", 1, 3, 5, 2, 0, 0, 12},
        {"xN 1", 1, 3, 5, 2, 0, 80, 12},      {"xx 1", 1, 3, 5, 2, 0, 80, 12},
        {"x", 1, 3, 5, 2, 0, 80, 12},         {"xT", 1, 3, 5, 2, 0, 80, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const LabelData data = load(std::string("*P\r\n") + c.line + "\r\n*\r\n");
        const PrintSettings& s = data.settings;
        EXPECT_EQ(s.numbering, c.numbering);
        EXPECT_EQ(s.list_size, c.list_size);
        EXPECT_EQ(s.title_size, c.title_size);
        EXPECT_EQ(s.seal_size, c.seal_size);
        EXPECT_EQ(s.case_kind, c.case_kind);
        EXPECT_EQ(s.seal_width, c.width);
        EXPECT_EQ(s.seal_height, c.height);
    }
}

TEST(ApplyDirective, SettingsBlocksCombineAndSwallowDirectiveLines) {
    // Inside the block "Title" is a settings line too, with 'i' as its second byte, so it changes
    // nothing.
    const LabelData data = load("*P\r\n s 4\r\n s 6\r\nxT\r\nTitle\r\n*\r\n*P\r\n c 2\r\n");
    EXPECT_EQ(data.settings.list_size, 6);  // the later line wins
    EXPECT_EQ(data.settings.case_kind, 2);  // blocks combine, end of file ends one
    EXPECT_STREQ(data.title_lines[0], "");  // "xT" was a settings line
}

TEST(ParseDecimal, LongestDecimalPrefix) {
    struct Case {
        const char* text;
        double value;
    };
    // Parsing stops where the number can no longer continue: "1e+" has no exponent digits and
    // stays 1, and "0x10" yields its leading 0 because hexadecimal is not read.
    const Case cases[] = {
        {"80", 80.0},      {"  12.5", 12.5},   {"\t-3", -3.0},     {"+2", 2.0},      {".5", 0.5},
        {"5.", 5.0},       {"1e2", 100.0},     {"1E-1", 0.1},      {"2.5e+1x", 25.0}, {"1e", 1.0},
        {"1e+", 1.0},      {"7.5mm", 7.5},     {"", 0.0},          {".", 0.0},       {"-", 0.0},
        {"abc", 0.0},      {"0x10", 0.0},      {"inf", 0.0},       {"nan", 0.0},     {"1.2.3", 1.2},
        {"57.5", 57.5},    {"10.25", 10.25},   {"1e-400", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_decimal(c.text), c.value);
    }
    EXPECT_EQ(parse_decimal("1e400"), HUGE_VAL);
    EXPECT_EQ(parse_decimal("-1e400"), -HUGE_VAL);
}

// Numbers short enough to be converted from their digits must come out as the C library's
// correctly rounded conversion gives them, bit for bit, and so must every longer one.
TEST(ParseDecimal, SameDoubleAsTheLibraryConversion) {
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return (seed >> 8) % below;
    };
    const char* const signs[] = {"", "-", "+"};
    for (int i = 0; i < 200000; ++i) {
        std::string text = signs[next(3)];
        const std::uint32_t whole = next(18), fraction = next(18);
        for (std::uint32_t d = 0; d < whole; ++d) text += static_cast<char>('0' + next(10));
        if (fraction > 0 || whole == 0) text += '.';
        for (std::uint32_t d = 0; d < fraction; ++d) text += static_cast<char>('0' + next(10));
        // With no digits on either side the text is just "." at this point, and the '5' makes it a
        // number.
        if (whole + fraction == 0) text += '5';
        if (next(4) == 0) text += "e" + std::string(signs[next(3)]) + std::to_string(next(40));
        SCOPED_TRACE(text);
        const double want = std::strtod(text.c_str(), nullptr);
        const double got = parse_decimal(text.c_str());
        // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " against " << want;
    }
    // Halfway cases and the edges of the digits' own conversion.
    const char* const edges[] = {"0.1",   "0.3", "9007199254740993", "999999999999999", "0.000000000000000000001",
                                 "1e22",  "1e23", "123456789012345e-22", "-0", "-0.0e5", "4.35", "0.125"};
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and must round to the even one,
    // 9007199254740992.
    for (const char* text : edges) {
        SCOPED_TRACE(text);
        const double want = std::strtod(text, nullptr);
        const double got = parse_decimal(text);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    }
}

}  // namespace
