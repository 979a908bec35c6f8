// The width model against pLaTeX: each width, height and depth below is TeX's own, read from
// \wd, \ht and \dp of \hbox{TEXT} after the size command in quarn's document class.
#include <gtest/gtest.h>

#include "check/metrics.h"

namespace {

// A scaled point is 1/65536 pt, about 0.000015 pt, and TeX prints its lengths to five decimals. A
// tolerance of 0.001 pt therefore covers the rounding summed over a text, yet stays far below the
// effects told apart here, such as the 1.111 pt kern in "AV" (two letters of 7.50002 against
// 13.8889).
constexpr double TEX_ROUNDING = 0.001;  // points: TeX works in scaled points, the model in doubles

// Shared by the two width tests and the accent test. It is an aggregate filled by position, so a
// new field in the middle would shift the rows of all three tables.
struct Case {
    // Bytes in CP932 with TeX commands in them, not UTF-8: 0x96 0xF1 is one kanji, and a second
    // byte may look like ASCII, as the 'x' (0x78) in "\x81x". Where a hexadecimal digit follows an
    // escape, the literal is split, as in "\xF1" "a", since the compiler would otherwise read the
    // 'a' as part of the escape.
    const char* text;
    // An index into the size commands, from 0 for \tiny to 9 for \Huge, with 3 for \small and 4
    // for \normalsize. 10 stands for no size code and must measure as 4 does: "x" is 5.2778 pt
    // wide at 10, the same letter that leaves 3.2778 after \hspace{-2pt} at 4.
    int size;
    // The expected result in points. AccentsRaiseTheHeight keeps a height in this field, so its
    // name holds for the two width tests only.
    double width;
    const char* shows;
};

TEST(Metrics, WidthsAreTheTypesettersOwn) {
    const Case cases[] = {
        {"x", 0, 3.57643, "\\tiny: cmr5"},
        {"x", 2, 4.48618, "\\footnotesize: cmr8"},
        {"x", 6, 7.44157, "\\Large: cmr12 at 14.4 pt"},
        {"x", 9, 12.06033, "\\Huge: cmr17 at 24.88 pt"},
        {"x", 10, 5.2778, "no size code: \\normalsize"},
        {"ff", 4, 5.83336, "the ff ligature"},
        {"office", 3, 20.55888, "the ffi ligature"},
        {"--", 4, 5.00002, "the en dash ligature"},
        {"AV", 4, 13.8889, "the kern between A and V"},
        {"A : B", 4, 24.02782, "no sentence space after a colon that follows a capital"},
        {"Vol. 2", 3, 24.66510, "a sentence space after a full stop"},
        {"x  x", 3, 12.84714, "blanks in a row make one space"},
        {"x~x", 3, 12.84714, "a tie is a space"},
        {"a\\%b", 3, 17.47210, "an escaped special is its character"},
        {"{\\tiny x}x", 3, 8.45834, "a size change inside a group"},
        {"a}{b", 4, 5.00002, "a '}' of no group of the text ends the box"},
        {"{\\bf f}x", 4, 8.79167, "a bold letter: cmbx10"},
        {"\\textbf{f}x", 4, 9.88193, "a text command ends in its last letter's italic correction"},
        {"\\textit{f}x", 4, 10.4639, "the same in italics: cmti10"},
        {"\\textit{f}.", 4, 5.84444, "but not before a full stop"},
        {"{\\it f}\\textrm{x}", 4, 10.4639, "an upright text command starts with the correction of the letter before"},
        {"y \\textbf{R}", 5, 20.35060, "which a space does not stop"},
        {"\\textbf{\x81x}", 4, 9.62216, "after a closing bracket the correction brings the JFM's glue"},  // 』
        {"\x96\xF1\\textbf{a}", 4, 17.61792, "the glue between the scripts passes a text command"},  // 約
        {"^^41", 4, 7.50002, "TeX's ^^ notation for a character"},
        {"^^5c,x", 4, 6.94452, "which can make a command: a thin space"},
        {"\x96\xF1", 4, 9.62216, "one kanji: 0.962 em"},                            // 約
        {"\x96\xF1" "a", 4, 17.02771, "the glue between a kanji and a Latin letter"},  // 約a
        {"a\x96\xF1", 4, 17.02771, "the same glue before the kanji"},                // a約
        {"\x81\x78" "a", 4, 14.62218, "the JFM's glue after a closing bracket"},     // 』a
        {"a\x81\x77", 4, 14.62218, "the JFM's glue before an opening bracket"},      // a『
        {"\x81u\x96\xF1\x81v", 4, 19.70242, "none at the box's ends"},               // 「約」
        {"\x81\x78{}", 4, 5.04013, "none before the end, even after a group"},     // 』{}
        {"\x81\x78\\small a", 4, 14.24713, "the glue at the bracket's size, the letter at the new one"},
        {"\x81\x45" "a", 4, 11.57942, "the JFM's glue takes the place of the Latin glue"},  // ・a
        {"\xB1\xB2", 4, 9.62216, "two half-width katakana make one letter for pTeX"},
        {"\xB1", 4, 0.0, "one alone prints nothing"},
        {"\xB1x", 4, 5.2778, "nor beside a letter"},
        {"\x87\x40", 4, 9.62216, "an NEC special character is set as a kanji"},    // ①
        {"\xFA\x40", 4, 0.0, "an IBM extension character prints nothing"},
    };
    // The kanji rows check one another. A kanji is 9.62216 and an 'a' 5.00002, so the 17.02771 of
    // the pair leaves 2.40553 of glue, a quarter of the kanji. Two brackets of 5.04013 around a
    // kanji make 19.70242 with nothing added at the ends, whereas an 'a' after a closing bracket
    // gives 14.62218, which holds 4.58203 of the JFM's glue.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // EXPECT rather than ASSERT, so one wrong width does not hide the rows after it. The
        // italic correction shows up as a difference between rows: "{\bf f}x" is 8.79167 and
        // "\textbf{f}x" 9.88193, which is 1.09026 more for the same two letters.
        EXPECT_NEAR(measure_text(c.text, c.size).width, c.width, TEX_ROUNDING);
    }
}

// The spellings quarn-check recommends for TeX's special characters, and the spaces a user writes,
// each measured with pLaTeX as above (\setbox0\hbox{TEXT}, \wd in points; in mm: \char37 and
// \symbol{37} 2.93, \textless{} 2.73, \textbar{} 0.98,
// \^{} 1.76, $<$x$>$ at \normalsize 7.33, \quad 3.51, \{ \} 4.69, \hspace{40mm}x 41.86).
TEST(Metrics, RecommendedSpellingsAndSpacesAreMeasured) {
    // Blanks after a number decide between two close rows: "x\symbol{37} x" is 22.22229, that is
    // 5.2778 twice, 8.33336 for the sign and 3.33333 for the space, while "x\char37 x" is 18.88896
    // because TeX takes that blank as the end of the number. A model that treats both spellings
    // alike fails one of them.
    const Case cases[] = {
        {"\\char37", 4, 8.33336, "\\char37 is the percent sign, not the digits"},
        {"\\symbol{37}", 4, 8.33336, "\\symbol{37} too"},
        {"x\\symbol{37} x", 4, 22.22229, "its brace ends the number, so the blank after it is a space"},
        {"\\textless{}", 4, 7.7778, "the math italic font's relation, as $<$"},
        {"\\textgreater{} x", 4, 16.38893, "a blank after \\textgreater{} is a space"},
        {"\\textbar{}", 4, 2.77779, "the symbol font's bar"},
        {"\\textbar{}", 9, 6.91113, "at \\Huge"},
        {"$|$", 4, 2.77779, "the bar as a formula"},
        {"x\\char37 x", 4, 18.88896, "the blank after the number is part of it"},
        {"\\char`\\%", 4, 8.33336, "a character constant"},
        {"\\char\"41", 4, 7.50002, "a hexadecimal number"},
        {"\\^{}", 4, 5.00002, "a bare circumflex is the accent's character"},
        {"\\~{}", 4, 5.00002, "a bare tilde too"},
        {"\\textbf{\\^{}}", 4, 5.74997, "in the bold font"},
        {"$\\backslash$", 4, 5.00002, "a backslash from the symbol font"},
        {"$<$", 4, 7.7778, "a relation from the math italic font"},
        {"$<$x$>$", 4, 20.8334, "a pair around a letter"},
        {"$<$x$>$", 3, 19.2707, "at \\small"},
        {"\\quad", 4, 10.00002, "one em"},
        {"\\qquad", 4, 20.00003, "two em"},
        {"\\{", 4, 5.00002, "a brace from the symbol font"},
        {"\\{ \\}", 4, 13.33336, "two braces and a space"},
        {"\\{ \\}", 6, 19.09996, "at \\Large"},
        {"\\hspace{40mm}x", 4, 119.08882, "\\hspace is its length, not the letters of it"},
        {"\\hspace*{1cm}x", 4, 33.73055, "the starred form"},
        {"\\hspace{-2pt}x", 4, 3.2778, "a negative length"},
        {"\\hspace{0.5em}", 4, 5.0, "in em of the font"},
        {"\\verb|x|", 4, 5.24995, "verbatim text in the typewriter font"},
        {"\\verb|a b--c|", 4, 31.49973, "with its blanks and no ligatures"},
        {"a\\>b", 4, 12.77757, "a medium math space"},
        {"a\\>b", 3, 11.81914, "at \\small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // Lengths convert at 72.27 pt to the inch: 40 mm is 113.811 pt, and with an 'x' of 5.2778
        // the row asks for 119.08882. The verbatim row is six characters of 5.24995 each, blank
        // and both hyphens included, so an en dash ligature there would make it one character
        // short.
        EXPECT_NEAR(measure_text(c.text, c.size).width, c.width, TEX_ROUNDING);
    }
}

// An accent's height counts in the box's (\\ht of \\hbox{TEXT}, pLaTeX's, in points).
TEST(Metrics, AccentsRaiseTheHeight) {
    const Case cases[] = {
        {"\\r{a}", 4, 6.94444, "a ring over a small letter"},
        {"\\r{A}", 4, 8.7125, "LaTeX's own ring over A"},
        {"\\'e", 4, 6.94444, "an acute accent"},
        {"\\\"{o}", 4, 6.67859, "a diaeresis"},
        {"\\v{S}", 4, 8.8125, "a caron over a capital, raised by its height over the x-height"},
        {"\\u{g}", 6, 9.99998, "a breve at \\Large"},
        {"\\H{O}", 4, 9.47221, "a double acute over a capital"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // Compares the height, though the expected number sits in the field called width; the
        // widths of accented letters are not checked here.
        EXPECT_NEAR(measure_text(c.text, c.size).height, c.width, TEX_ROUNDING);
    }
}

TEST(Metrics, HeightsAndDepthsAreTheTallestCharacters) {
    // A type of its own because two results are checked per text. Depth is a positive distance
    // below the baseline, so 0.0 means that nothing hangs below it.
    struct Extent {
        const char* text;
        int size;
        double height;
        double depth;
        const char* shows;
    };
    const Extent cases[] = {
        {"Ag", 4, 6.83331, 1.94444, "a capital and a descender"},
        {"\x96\xF1", 4, 7.77588, 1.38855, "a kanji"},
        {"{\\tiny x}x", 4, 4.30554, 0.0, "the taller of two sizes"},
        {"", 4, 0.0, 0.0, "an empty text"},
        // \underline's rule: five of cmex10's rule thicknesses below the depth, at every size.
        {"\\underline{N.R. Dolby B}", 1, 4.8611, 3.361, "the N.R. mark with a descender, at \\scriptsize"},
        {"\\underline{}", 4, 0.0, 1.9999, "an empty underline still has its rule"},
        {"\\underline{g}", 4, 4.30554, 3.94434, "the rule below a descender"},
        {"g\\underline{N}", 4, 6.83331, 1.9999, "the rule, deeper than the descender beside it"},
    };
    for (const Extent& c : cases) {
        SCOPED_TRACE(c.shows);
        const TextExtent extent = measure_text(c.text, c.size);
        EXPECT_NEAR(extent.height, c.height, TEX_ROUNDING);
        EXPECT_NEAR(extent.depth, c.depth, TEX_ROUNDING);
    }
}

// A formula of the math fonts, whose metrics the tables do not hold, is marked as of unknown
// extent. pLaTeX at \\small: $E=mc^2$ is 35.97298 pt wide (12.64 mm), $x+1$ 21.1735 pt, and
// "Track $E=mc^2$" 61.94502 pt against the 25.97205 pt of "Track " that the model measures.
TEST(Metrics, FormulasOfTheMathFontsAreUnknown) {
    // Only the flag is compared, not a width: where unknown is true, a caller must not take the
    // measured width for the whole text, since the formula is missing from it.
    struct Formula {
        const char* text;
        bool unknown;
        const char* shows;
    };
    const Formula cases[] = {
        {"$E=mc^2$", true, "letters, a relation and a superscript"},
        {"Track $x+1$", true, "a formula after text"},
        {"$<$ and $\\backslash$ and $\\{$", false, "the recommended one-symbol formulas, measured"},
        {"A \\$5", false, "an escaped dollar sign"},
        {"Only $5", false, "a '$' that nothing closes: LaTeX stops, there is no extent to know"},
        {"Plain", false, "no formula"},
    };
    for (const Formula& c : cases) {
        SCOPED_TRACE(c.shows);
        // Size 3 is \small, the size of the pLaTeX figures quoted above. A '$' alone must not set
        // the flag; it takes a closed pair around something other than the measured one-symbol
        // formulas.
        EXPECT_EQ(measure_text(c.text, 3).unknown, c.unknown);
    }
}

}  // namespace
