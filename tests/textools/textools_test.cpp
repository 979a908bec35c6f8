#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/utf8.h"
#include "textools/textools.h"

namespace {

TEST(PlatexRun, ReadsShiftJisAndStaysInItsDirectory) {
    const ProgramRun run = platex_run("/usr/bin/platex", "/tmp/work", "label.tex");
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"/usr/bin/platex", "-kanji=sjis", "-no-shell-escape",
                                                       "-interaction=nonstopmode", "-halt-on-error", "label.tex"}));
    EXPECT_EQ(run.directory, "/tmp/work");
    std::vector<std::string> environment;
    for (const EnvironmentSetting& setting : run.environment) environment.push_back(setting.name + "=" + setting.value);
    EXPECT_EQ(environment,
              (std::vector<std::string>{"guess_input_kanji_encoding=0", "openin_any=p", "openout_any=p"}));
}

TEST(DvipdfmxRun, WritesTheNamedPdf) {
    const ProgramRun run = dvipdfmx_run("dvipdfmx", "/tmp/work", "label.dvi", "label.pdf");
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"dvipdfmx", "-f", "quarn-ipaex.map", "-o", "label.pdf", "label.dvi"}));
    EXPECT_EQ(run.directory, "/tmp/work");
    EXPECT_TRUE(run.environment.empty());
}

TEST(FirstTexError, TakesTheErrorUpToTheLineItPointsTo) {
    struct Case {
        const char* log;
        const char* want;
        const char* shows;
    };
    const Case cases[] = {
        {"This is e-pTeX\n(./label.tex\n! Undefined control sequence.\nl.12 \\nosuchcommand\n"
         "                       Title\nHere is how much\n",
         "! Undefined control sequence.\nl.12 \\nosuchcommand\n", "stops at the l. line, with it"},
        {"(./label.tex\r\n! Missing $ inserted.\r\n<inserted text> \r\n                $\r\nl.7 a_\r\n",
         "! Missing $ inserted.\n<inserted text> \n                $\nl.7 a_\n", "CR LF lines, context lines"},
        {"! one\n2\n3\n4\n5\n6\n7\nl.9 x\n", "! one\n2\n3\n4\n5\n6\n", "at most six lines"},
        {"! first\nl.1 a\n! second\nl.2 b\n", "! first\nl.1 a\n", "only the first error"},
        {"! Emergency stop.\n<*> label.tex", "! Emergency stop.\n<*> label.tex\n", "a log cut short"},
        {"l.3 is not an error\n !not at the start\n", "", "no error line"},
        {"! a\nl. no number\nl.x\nl.5 here\n", "! a\nl. no number\nl.x\nl.5 here\n", "l. needs a digit"},
        {"", "", "an empty log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(first_tex_error(c.log), c.want);
    }
}

TEST(LastLines, KeepsTheLastOnes) {
    EXPECT_EQ(last_lines("1\n2\n3\n4\n5\n6\n7", 5), "3\n4\n5\n6\n7\n");
    EXPECT_EQ(last_lines("a\r\nb\r\n", 5), "a\nb\n");
    EXPECT_EQ(last_lines("", 5), "");
}

TEST(WithoutProgress, KeepsOnlyWhatDvipdfmxHadToSay) {
    EXPECT_EQ(without_progress("label.dvi -> label.pdf\n[1][2]\ndvipdfmx:warning: Unable to map CID to code: CID=3832\n"
                               "\n51752 bytes written\n"),
              "dvipdfmx:warning: Unable to map CID to code: CID=3832\n");
    EXPECT_EQ(without_progress("label.dvi -> label.pdf\ndvipdfmx:fatal: Cannot proceed without .vf or \"physical\" font "
                               "for PDF output...\n\nOutput file removed.\n"),
              "dvipdfmx:fatal: Cannot proceed without .vf or \"physical\" font for PDF output...\nOutput file removed.\n");
    EXPECT_EQ(without_progress("a -> b c\n12 bytes\nbytes written\n"), "a -> b c\n12 bytes\nbytes written\n");
}

TEST(FindGlyphWarnings, TakesBothKindsWithTheirGlyphs) {
    // dvipdfmx's own output on a document with a glyph it cannot map (TeX Live 2022).
    const std::string output =
        "label.dvi -> label.pdf\n[1]\ndvipdfmx:warning: Unable to map CID to code: CID=3832\n"
        "dvipdfmx:warning: No character mapping available.\n"
        "dvipdfmx:warning: Unable to map CID to code: CID=\n"
        "dvipdfmx:warning: Unable to map CID to code: CID=99999999999\n"
        "dvipdfmx:warning: Some other warning.\n51752 bytes written\n";
    const std::vector<GlyphWarning> got = find_glyph_warnings(output);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].line, "dvipdfmx:warning: Unable to map CID to code: CID=3832");
    EXPECT_TRUE(got[0].has_cid);
    EXPECT_EQ(got[0].cid, 3832u);
    EXPECT_EQ(got[1].line, "dvipdfmx:warning: No character mapping available.");
    EXPECT_FALSE(got[1].has_cid);
    EXPECT_FALSE(got[2].has_cid);  // no number
    EXPECT_FALSE(got[3].has_cid);  // no CID is that large
    EXPECT_TRUE(find_glyph_warnings("label.dvi -> label.pdf\n[1]\n").empty());
}

TEST(CmapCharacter, ReadsCharsAndRanges) {
    // The shapes of Adobe-Japan1-UCS2: single glyphs, one with a variation selector after it,
    // ranges counting up, and a range given as an array.
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin\n"
        "3 beginbfchar\n"
        "<0ef8> <723adb40dd00>\n"
        "<1e47> <D842DF9F>\n"
        "<00ff> <DC00>\n"
        "endbfchar\n"
        "2 beginbfrange\n"
        "<0001> <003c> <0020>\n"
        "<0100> <0102> [<0041> <0042> <0043>]\n"
        "endbfrange\n"
        "<0200> <0041>\n";
    struct Case {
        unsigned cid;
        char32_t want;
        const char* shows;
    };
    const Case cases[] = {
        {3832, 0x723A, "the first character, not the selector after it"},
        {0x1E47, 0x20B9F, "a surrogate pair"},
        {0xFF, 0, "a lone low surrogate is no character"},
        {1, 0x20, "the start of a range"},
        {0x10, 0x2F, "inside a range"},
        {0x3C, 0x5B, "the end of a range"},
        {0x3D, 0, "after a range"},
        {0x101, 0, "an array range is not read"},
        {0x200, 0, "a line outside any block"},
        {0, 0, "not listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(cmap_character(cmap, c.cid), c.want);
    }
}

TEST(DescribeGlyphWarning, NamesTheCharacterWhereItCan) {
    GlyphWarning known;
    known.line = "dvipdfmx:warning: Unable to map CID to code: CID=3832";
    known.has_cid = true;
    known.cid = 3832;
    known.character = 0x723A;
    EXPECT_EQ(describe_glyph_warning(known, true),
              "dvipdfmx could not map the character \xE7\x88\xBA U+723A (glyph CID 3832) to a character code: "
              "it may print as a box");
    EXPECT_EQ(describe_glyph_warning(known, false),
              "dvipdfmx could not map the character U+723A (glyph CID 3832) to a character code: "
              "it may print as a box");
    GlyphWarning unknown = known;
    unknown.character = 0;
    EXPECT_EQ(describe_glyph_warning(unknown, true),
              "dvipdfmx could not map the glyph CID 3832 to a character code: it may print as a box");
    GlyphWarning bare;
    bare.line = "dvipdfmx:warning: No character mapping available.";
    EXPECT_EQ(describe_glyph_warning(bare, true),
              "dvipdfmx found no character code for a glyph (\"dvipdfmx:warning: No character mapping available.\"): "
              "it may print as a box and is missing from the PDF's text");
}

TEST(AppendUtf8, WritesEachLength) {
    std::string text;
    for (char32_t code : {U'A', U'\u00E9', U'\u723A', U'\U00020B9F'}) append_utf8(text, code);
    EXPECT_EQ(text, "A\xC3\xA9\xE7\x88\xBA\xF0\xA0\xAE\x9F");
}

TEST(ListsUnembeddedFont, LooksAtTheEmbeddedColumn) {
    const std::string heading =
        "name                                 type              encoding         emb sub uni object ID\n"
        "------------------------------------ ----------------- ---------------- --- --- --- ---------\n";
    EXPECT_FALSE(lists_unembedded_font(heading +
        "SHMQXC+IPAexMincho                   CID TrueType      Identity-H       yes yes yes      4  0\n"
        "XGFNRO+CMR10                         Type 1            Builtin          yes yes no       6  0\n"));
    EXPECT_TRUE(lists_unembedded_font(heading +
        "Ryumin-Light                         CID Type 0C       UniJIS-UCS2-H    no  no  yes      4  0\n"));
    EXPECT_FALSE(lists_unembedded_font(heading));
    EXPECT_FALSE(lists_unembedded_font(""));
}

TEST(MentionsMissingFontFile, LooksForThePhysicalFontLine) {
    EXPECT_TRUE(mentions_missing_font_file(
        "dvipdfmx:warning: Could not locate a virtual/physical font for TFM \"ipaexg-h\".\n"
        "dvipdfmx:fatal: Cannot proceed without .vf or \"physical\" font for PDF output...\n"));
    EXPECT_FALSE(mentions_missing_font_file("Could not locate a virtual/physical font for TFM \"gbm\".\n"));
    EXPECT_FALSE(mentions_missing_font_file("label.dvi -> label.pdf\n"));
}

TEST(MissingToolMessage, NamesWhereTheToolComesFrom) {
    EXPECT_EQ(missing_tool_message(TexTool::platex, false),
              "platex not found. Install the Japanese LaTeX system (Debian: apt-get install texlive-lang-japanese "
              "fonts-ipaexfont-mincho).");
    EXPECT_EQ(missing_tool_message(TexTool::dvipdfmx, false),
              "dvipdfmx not found (Debian: texlive-binaries, installed with texlive-lang-japanese).");
    EXPECT_EQ(missing_tool_message(TexTool::pdftoppm, false),
              "pdftoppm not found, needed for --png (Debian: apt-get install poppler-utils).");
    EXPECT_NE(missing_tool_message(TexTool::platex, true).find("TeX Live for Windows"), std::string::npos);
    EXPECT_NE(missing_tool_message(TexTool::platex, true).find("bin\\windows"), std::string::npos);
}

}  // namespace
