/*
 * Checks how quarn drives the TeX tools and reads what they leave behind. One part covers the path
 * to dvipdfmx: DVI files built in memory are scanned, their specials are held against a list of
 * allowed forms, and only a checked copy is handed on. The other part feeds fixed texts, such as
 * logs, warnings, a CMap and a font table, to the functions that turn them into messages. No TeX
 * program is started; platex_run and dvipdfmx_run are judged by the run they describe. The small
 * builders dvi_file and special supply the bytes for the DVI tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/utf8.h"
#include "textools/textools.h"

namespace {

TEST(PlatexRun, ReadsShiftJisAndStaysInItsDirectory) {
    // Only describes the run, so neither the program nor the directory has to exist.
    const ProgramRun run = platex_run("/usr/bin/platex", "/tmp/work", "label.tex");
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"/usr/bin/platex", "-kanji=sjis", "-no-shell-escape",
                                                       "-interaction=nonstopmode", "-halt-on-error", "label.tex"}));
    EXPECT_EQ(run.directory, "/tmp/work");
    std::vector<std::string> environment;
    for (const EnvironmentSetting& setting : run.environment) environment.push_back(setting.name + "=" + setting.value);
    // Compared as a list, so a setting that is added, dropped or moved shows up here. The three
    // temporary folder variables all point to the run's own directory.
    EXPECT_EQ(environment,
              (std::vector<std::string>{"guess_input_kanji_encoding=0", "openin_any=p", "openout_any=p",
                                        "TMPDIR=/tmp/work", "TEMP=/tmp/work", "TMP=/tmp/work"}));
    EXPECT_EQ(run.limits.time_seconds, 60u);
    // 1 << 30 bytes is 1 GiB, 256 << 20 is 256 MiB and 8 << 20 is 8 MiB.
    EXPECT_EQ(run.limits.memory_bytes, 1ULL << 30);
    EXPECT_EQ(run.limits.file_bytes, 256ULL << 20);
    EXPECT_EQ(run.limits.output_bytes, std::size_t{8} << 20);
}

// A DVI file as the format lays it out: the preamble, `pages` (each a page's commands between
// bop and eop), the postamble with identification `id`, and `padding` bytes of 223.
std::string dvi_file(const std::vector<std::string>& pages, int id = 2, int padding = 4) {
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. These 15 bytes come before the first page.
    std::string bytes("\xF7\x02\x01\x83\x92\xC0\x1C\x3B\x00\x00\x00\x00\x03\xE8\x00", 15);
    for (const std::string& page : pages) {
        bytes += '\x8B';
        // With the byte before them and the four after them, these make 1 + 40 + 4 = 45 bytes
        // ahead of a page's own commands. The first command of the first page is therefore at 15 +
        // 45 = 60, which the offsets and the cuts in the tests below count on.
        bytes += std::string(40, '\0');
        bytes += "\xFF\xFF\xFF\xFF";
        bytes += page;
        bytes += '\x8C';
    }
    bytes += '\xF8';
    // The fields of the closing commands are left zero, apart from the identification; the files
    // of the parsed cases have to be accepted like this.
    bytes += std::string(28, '\0');
    bytes += '\xF9';
    bytes += std::string(4, '\0');
    bytes += static_cast<char>(id);
    bytes += std::string(static_cast<std::size_t>(padding), '\xDF');
    return bytes;
}

// A special's command: xxx1 .. xxx4 by the size of its length.
std::string special(const std::string& text, int length_bytes = 1) {
    // The four commands have consecutive codes from 0xEF, so a length of 3 bytes gives 0xEF + 2 =
    // 0xF1.
    std::string bytes(1, static_cast<char>(0xEF + length_bytes - 1));
    // Highest byte first: a text of 30 bytes with a length of 2 bytes is announced as 00 1E. The
    // text has to fit, at most 255 bytes for one length byte, since higher bits would be dropped
    // without notice.
    for (int i = length_bytes - 1; i >= 0; --i) bytes += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    return bytes + text;
}

namespace fs = std::filesystem;

// The papers of a sheet on A4, and of one on letter paper.
const std::vector<PaperSize> A4 = {{210.0, 297.0}};
// Width and height in mm: 8.5 by 11 inches at 25.4 mm to the inch.
const std::vector<PaperSize> LETTER = {{215.9, 279.4}};

TEST(ScanDvi, FindsEverySpecialAndRefusesWhatIsNoDviFile) {
    const std::string leak = "pdf:fstream @x (/etc/hostname)";
    const std::string paper = "papersize=210.00mm,297.00mm";
    // A character, a rule, moves, a font definition and selection: what a page of text holds.
    const std::string text("\x41\x84\x00\x00\x00\x01\x00\x00\x00\x02\x8D\x8F\x05\x8E"
                           "\xF3\x01\x00\x00\x00\x00\x00\x0A\x00\x00\x00\x0A\x00\x00\x00\x00\x05cmr10\xAB", 37);
    struct Case {
        // A std::string rather than a pointer, since the files contain zero bytes.
        std::string dvi;
        bool parsed;
        std::vector<std::string> specials;
        const char* shows;
    };
    // The two cuts count from offset 60. The special's command and length take 60 and 61, so 70
    // bytes keep 8 of its 30 characters, while 60 bytes end just before it. In the case of the
    // special longer than the file, 255 bytes are announced and far fewer follow, so the length
    // must be checked against what is left.
    const Case cases[] = {
        {dvi_file({text}), true, {}, "a page of text, no special"},
        {dvi_file({special(paper), text + special(leak)}), true, {paper, leak}, "xxx1 on two pages"},
        {dvi_file({special(leak, 2)}), true, {leak}, "xxx2"},
        {dvi_file({special(leak, 3)}), true, {leak}, "xxx3"},
        {dvi_file({special(leak, 4)}), true, {leak}, "xxx4"},
        {dvi_file({special("")}), true, {""}, "an empty special"},
        {dvi_file({std::string("\xFF\x01", 2) + special(leak)}, 3), true, {leak},
         "pTeX's direction command, and its identification 3"},
        {dvi_file({std::string("\xFF", 1)}), false, {}, "the direction command without its byte"},
        {dvi_file({std::string("\xFA", 1)}), false, {}, "an opcode with no meaning"},
        {dvi_file({"\x8D"}), false, {}, "a push not popped at the page's end"},
        {dvi_file({"\x8E"}), false, {}, "a pop without a push"},
        {dvi_file({special(leak)}, 4), false, {}, "identification 4"},
        {dvi_file({special(leak)}, 2, 3), false, {}, "three bytes of padding"},
        {dvi_file({special(leak)}) + "x", false, {}, "a byte after the padding"},
        {dvi_file({special(leak)}).substr(0, 70), false, {}, "the file cut in its special"},
        {dvi_file({std::string("\xEF\xFF", 2) + leak}), false, {}, "a special longer than the file"},
        {std::string("\xEF\xFF\xFF\xFF\xFF", 5), false, {}, "xxx4 with no preamble"},
        {dvi_file({}).substr(0, 15) + special(leak) + dvi_file({}).substr(15), false, {},
         "a special before the first page"},
        {dvi_file({special(leak)}).substr(0, 60), false, {}, "no postamble"},
        {"", false, {}, "an empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const DviScan scan = scan_dvi(c.dvi);
        EXPECT_EQ(scan.parsed, c.parsed) << scan.problem;
        // A file that parses has no problem, and one that does not must say why.
        EXPECT_EQ(scan.problem.empty(), c.parsed);
        std::vector<std::string> found;
        for (const DviSpecial& s : scan.specials) found.push_back(s.text);
        // For a refused file the specials found up to the fault are not compared, since nothing
        // here relies on them.
        if (c.parsed) {
            EXPECT_EQ(found, c.specials);
        }
    }
    const DviScan two = scan_dvi(dvi_file({special(paper), text + special(leak)}));
    ASSERT_EQ(two.specials.size(), 2u);
    EXPECT_EQ(two.pages, 2);
    // Pages count from 1, so the second special is on page 2.
    EXPECT_EQ(two.specials[1].page, 2);
    // The offset is that of the special's command byte, not of its text: 15 bytes before the pages
    // and 45 that open the first one.
    EXPECT_EQ(two.specials[0].offset, 15u + 45u);
    // The paper size of the first page passes for A4, so the second special is the first one
    // refused. A null pointer means that none is.
    ASSERT_NE(first_refused_special(two, A4), nullptr);
    EXPECT_EQ(first_refused_special(two, A4)->text, leak);
    EXPECT_EQ(first_refused_special(scan_dvi(dvi_file({special(paper)})), A4), nullptr);
}

TEST(IsAllowedSpecial, TakesOnlyTheSpecialsOfQuarnsDocumentsWhole) {
    // The refused texts are mostly near misses of allowed ones, with a blank before or after,
    // other capitals or another angle, because a text has to match as a whole.
    struct Case {
        const char* text;
        bool want;
    };
    // On A4 paper, as a sheet on A4 writes it.
    const Case cases[] = {
        {"papersize=210.00mm,297.00mm", true},
        {"papersize=597.50787pt,845.04684pt", true},  // graphicx's, in TeX's pt
        {"papersize=210mm,297mm", true},
        {"papersize=210.00001mm,297mm", true},
        {"papersize=210.000001mm,297mm", false},  // more decimals than TeX prints
        {"papersize=210.01mm,297.00mm", false},
        {"papersize=209.99mm,297.00mm", false},
        {"papersize=297.00mm,210.00mm", false},   // turned: another paper
        {"papersize=215.90mm,279.40mm", false},   // letter, which this sheet is not on
        {"papersize=1mm,1mm", false},
        {"papersize=0210.00mm,297.00mm", true},
        {"papersize=000210.00mm,297.00mm", false},  // more digits than a paper's length has
        {"papersize=210.00mm,297.00mm,", false},
        {"papersize=210mm,297mm ", false},
        {"papersize=210mm", false},
        {"papersize=a4", false},
        {"papersize=210in,297mm", false},
        {"papersize=.mm,1mm", false},
        {"pdf:btrans rotate 90", true},
        {"pdf:btrans rotate 90 ", false},
        {"pdf:btrans rotate 45", false},
        {"pdf:btrans", false},
        {"pdf:etrans", true},
        {" pdf:etrans", false},
        {"PDF:etrans", false},
        {"header=l3backend-dvips.pro", true},
        {"header=/etc/passwd", false},
        {"PSfile=x.ps", false},
        {"ps: 0 0 moveto", false},
        {"pdf:fstream @x (/etc/hostname)", false},
        {"pdf:put @catalog << /OpenAction << /S /JavaScript /JS (app.alert(1)) >> >>", false},
        {"pdf:ann width 10pt height 10pt << /Subtype /Link /A << /S /Launch /F (/bin/sh) >> >>", false},
        {"pdf:image (OUTSIDE.pdf)", false},
        {"", false},
    };
    // Lengths in pt are converted at 72.27 pt to the inch: 210 / 25.4 * 72.27 = 597.50787. A
    // difference of 0.00001 mm still passes, one of 0.01 mm does not.
    for (const Case& c : cases) EXPECT_EQ(is_allowed_special(c.text, A4), c.want) << c.text;
    // A page 3.1e199 pt wide, and a length of 5 digits and more decimals than TeX prints.
    const std::string huge = "papersize=" + std::string(200, '9') + "mm,1mm";
    // Two hundred nines are far more digits than a length may have.
    EXPECT_FALSE(is_allowed_special(huge, A4));
    // Here the paper is as wide as the text says, about 1e200 mm, so it is the number of digits
    // that refuses it and not the comparison.
    EXPECT_FALSE(is_allowed_special(huge, {{1e200, 1.0}}));
    // The other papers: letter in mm and in TeX's pt; none at all (quarn's label writes none).
    EXPECT_TRUE(is_allowed_special("papersize=215.90mm,279.40mm", LETTER));
    // TeX's pt again: 8.5 * 72.27 = 614.295 and 11 * 72.27 = 794.97, met to within the last
    // decimals.
    EXPECT_TRUE(is_allowed_special("papersize=614.29497pt,794.96997pt", LETTER));
    EXPECT_FALSE(is_allowed_special("papersize=210.00mm,297.00mm", LETTER));
    // With no paper in the list every size is refused, while specials that name no size are judged
    // as before.
    EXPECT_FALSE(is_allowed_special("papersize=210.00mm,297.00mm", {}));
    EXPECT_TRUE(is_allowed_special("pdf:etrans", {}));
    // The two lengths may have different units: 100 / 25.4 * 72.27 = 284.52756 pt is 100 mm.
    EXPECT_TRUE(is_allowed_special("papersize=100.00mm,284.52756pt", {{100.0, 100.0}}));
}

TEST(PrintableSpecial, EscapesWhatATerminalWouldTakeAndCuts) {
    EXPECT_EQ(printable_special("pdf:image (x.pdf)", 80), "pdf:image (x.pdf)");
    // The backslash is escaped too, so a \x1B in the result always stands for a byte and not for
    // text that looked like that. The length of 8 keeps the zero byte and what follows it.
    EXPECT_EQ(printable_special(std::string("a\nb\x1b\\\0\x82\xA0", 8), 80), "a\\x0Ab\\x1B\\x5C\\x00\\x82\\xA0");
    // The limit counts characters of the text; the three dots come on top of it. A text of exactly
    // that length is not cut.
    EXPECT_EQ(printable_special("abcdef", 3), "abc...");
    EXPECT_EQ(printable_special("abc", 3), "abc");
}

TEST(DataLineWithSpecial, FindsTheLineThatHoldsItsTextElseTheCommand) {
    struct Case {
        const char* data;
        const char* special;
        // Lines count from 1, and 0 means that no line was found.
        int want;
        const char* shows;
    };
    // In the second case the brace splits the text into pdf:ima and ge, so no line holds pdf:image
    // and the line with \special is taken. In the third, ^^5c stands for the backslash, so the
    // name has to be found without one in front.
    const Case cases[] = {
        {"#A\r\nOne\r\nTwo \\special{pdf:image (x.pdf)}\r\n", "pdf:image (x.pdf)", 3, "the text as it is"},
        {"#A\r\nSpecial Edition\r\n\\let\\s=\\special\r\n\\s{pdf:ima}ge\r\n", "pdf:image", 3,
         "built up: the command's name, not a title's word"},
        {"#A\r\n^^5cspecial{pdf:fstream @x (^^2fetc^^2fhostname)}\r\n", "pdf:fstream @x (/etc/hostname)", 2,
         "^^ forms: the command's name"},
        {"#A\r\n\\csname spe\\endcsname\r\n", "pdf:image", 0, "nothing to find"},
        {"\\special{x}", "x", 1, "the first line"},
        {"", "x", 0, "an empty file"},
        {"a\nb\n", "", 0, "an empty special"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(data_line_with_special(c.data, c.special), c.want);
    }
    // The text alone: what a sheet looks for in every file before it looks for the command.
    EXPECT_EQ(data_line_with_special("\\special{x}\nx\n", "y", false), 0);
    EXPECT_EQ(data_line_with_special("a\n\\special{x}\n", "x", false), 2);
}

TEST(CheckDviFile, HandsDvipdfmxOnlyACheckedFile) {
    TemporaryDirectory work;
    std::string reason;
    ASSERT_TRUE(work.create("quarn-test", reason)) << reason;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before it is checked.
    std::ofstream(work.path() / "good.dvi", std::ios::binary) << dvi_file({special("pdf:etrans")});
    std::ofstream(work.path() / "bad.dvi", std::ios::binary) << dvi_file({special("pdf:image (x.pdf)")});
    // What TeX may have written beside its DVI file: a map and a configuration of its own.
    std::ofstream(work.path() / "pdftex.map", std::ios::binary) << "cmr10 CMR10 </etc/hostname\n";
    // dvipdfmx could pick up files like these from the directory it runs in, which is why the
    // checked copy has to lie somewhere else.
    std::ofstream(work.path() / "dvipdfmx.cfg", std::ios::binary) << "f /tmp/x.map\n";
    CheckedDvi checked;
    DviScan scan;
    EXPECT_FALSE(check_dvi_file(work.path(), "bad.dvi", {}, checked, scan, reason));
    // The file itself is well formed and was refused for its special alone; scan.parsed lets a
    // caller tell the two apart.
    EXPECT_TRUE(scan.parsed);
    // A failed check leaves no name and no directory behind, so there is nothing that could be run
    // by mistake.
    EXPECT_EQ(checked.name(), "");
    EXPECT_TRUE(checked.directory().empty());
    EXPECT_FALSE(check_dvi_file(work.path(), "none.dvi", {}, checked, scan, reason));
    EXPECT_FALSE(reason.empty());
    // Emptied so that a message from the next check is its own and not the one about the file that
    // was not there.
    reason.clear();
    ASSERT_TRUE(check_dvi_file(work.path(), "good.dvi", {}, checked, scan, reason)) << reason;
    // dvipdfmx runs beside a copy of the bytes checked, with nothing else there.
    ASSERT_FALSE(checked.directory().empty());
    EXPECT_NE(checked.directory(), work.path());
    std::vector<std::string> there;
    // The whole directory is listed, because finding good.dvi there would not show that the map
    // and the configuration stayed behind.
    for (const auto& entry : fs::directory_iterator(checked.directory())) there.push_back(entry.path().filename().string());
    EXPECT_EQ(there, (std::vector<std::string>{"good.dvi"}));
    std::ifstream copy(checked.directory() / "good.dvi", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()),
              dvi_file({special("pdf:etrans")}));
    // The run is built from the checked file, not from a path: the input's name and the working
    // directory both come from the copy.
    const ProgramRun run = dvipdfmx_run("dvipdfmx", checked, "label.pdf");
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"dvipdfmx", "-f", "quarn-ipaex.map", "-o", "label.pdf", "good.dvi"}));
    EXPECT_EQ(run.directory, checked.directory());
    std::vector<std::string> environment;
    for (const EnvironmentSetting& setting : run.environment) environment.push_back(setting.name + "=" + setting.value);
    // The temporary folder variables follow the copy's directory, not the one platex worked in.
    const std::string dir = checked.directory().string();
    EXPECT_EQ(environment, (std::vector<std::string>{"openin_any=p", "openout_any=p", "TMPDIR=" + dir, "TEMP=" + dir,
                                                      "TMP=" + dir}));
    EXPECT_EQ(run.limits.time_seconds, 60u);
}

TEST(ReadTexTimeLimit, TakesWholeSecondsFromOneToADay) {
    struct Case {
        const char* text;
        bool ok;
        unsigned want;
    };
    // The upper bound is a day, 24 * 60 * 60 = 86400 s; the cases on both sides of it fix where it
    // lies. A sign, a fraction or a unit makes the whole text invalid.
    const Case cases[] = {{"1", true, 1},       {"60", true, 60},   {"86400", true, 86400}, {"86401", false, 0},
                          {"0", false, 0},      {"", false, 0},     {"-5", false, 0},       {"1.5", false, 0},
                          {"999999", false, 0}, {"10s", false, 0}};
    for (const Case& c : cases) {
        unsigned seconds = 0;
        EXPECT_EQ(read_tex_time_limit(c.text, seconds), c.ok) << c.text;
        // What a refused text leaves in seconds is not compared, so callers have to go by the
        // result.
        if (c.ok) {
            EXPECT_EQ(seconds, c.want) << c.text;
        }
    }
}

TEST(FirstTexError, TakesTheErrorUpToTheLineItPointsTo) {
    struct Case {
        const char* log;
        const char* want;
        const char* shows;
    };
    // In the case of six lines the error line counts as one of them, so 7 and the l.9 line are
    // lost. Line ends become a plain LF whatever the log had, and a log that stops in the middle
    // of a line gets one.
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
    // Seven lines are cut to the last five, and the 7, which had no line end, gets one.
    EXPECT_EQ(last_lines("1\n2\n3\n4\n5\n6\n7", 5), "3\n4\n5\n6\n7\n");
    EXPECT_EQ(last_lines("a\r\nb\r\n", 5), "a\nb\n");
    EXPECT_EQ(last_lines("", 5), "");
}

TEST(WithoutProgress, KeepsOnlyWhatDvipdfmxHadToSay) {
    // The line with the two file names, the page numbers, the empty line and the count of bytes
    // are progress; only the warning is left.
    EXPECT_EQ(without_progress("label.dvi -> label.pdf\n[1][2]\ndvipdfmx:warning: Unable to map CID to code: CID=3832\n"
                               "\n51752 bytes written\n"),
              "dvipdfmx:warning: Unable to map CID to code: CID=3832\n");
    EXPECT_EQ(without_progress("label.dvi -> label.pdf\ndvipdfmx:fatal: Cannot proceed without .vf or \"physical\" font "
                               "for PDF output...\n\nOutput file removed.\n"),
              "dvipdfmx:fatal: Cannot proceed without .vf or \"physical\" font for PDF output...\nOutput file removed.\n");
    // Each line lacks something of the progress line it resembles: more follows the second name,
    // the word written is missing, or the number is. A loose match would throw away lines that may
    // matter.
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
    // Five warnings go in and four come out, since the one called some other warning is not about
    // a glyph. The size is asserted first because the checks below index the list.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].line, "dvipdfmx:warning: Unable to map CID to code: CID=3832");
    EXPECT_TRUE(got[0].has_cid);
    EXPECT_EQ(got[0].cid, 3832u);
    // This kind names no glyph at all, so its text is all there is to report.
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
    // 3832 is 0x0EF8, the first entry. The pair D842 DF9F gives 0x10000 + (0x42 << 10) + 0x39F =
    // 0x20B9F. In a range the distance from its start is added: glyph 0x10 is 0x0F after 0x01, so
    // 0x20 + 0x0F = 0x2F. An answer of 0 means that no character is known.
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
    // The flag decides whether the character itself is written, here as the three UTF-8 bytes E7
    // 88 BA. With false only its number appears, for output that cannot show it.
    EXPECT_EQ(describe_glyph_warning(known, true),
              "dvipdfmx could not map the character \xE7\x88\xBA U+723A (glyph CID 3832) to a character code: "
              "it may print as a box");
    EXPECT_EQ(describe_glyph_warning(known, false),
              "dvipdfmx could not map the character U+723A (glyph CID 3832) to a character code: "
              "it may print as a box");
    GlyphWarning unknown = known;
    // A character of 0 is the "not known" of cmap_character, so the message falls back to the
    // glyph's number.
    unknown.character = 0;
    EXPECT_EQ(describe_glyph_warning(unknown, true),
              "dvipdfmx could not map the glyph CID 3832 to a character code: it may print as a box");
    GlyphWarning bare;
    bare.line = "dvipdfmx:warning: No character mapping available.";
    // With neither a character nor a number, the tool's own line is quoted so that nothing is
    // lost.
    EXPECT_EQ(describe_glyph_warning(bare, true),
              "dvipdfmx found no character code for a glyph (\"dvipdfmx:warning: No character mapping available.\"): "
              "it may print as a box and is missing from the PDF's text");
}

TEST(AppendUtf8, WritesEachLength) {
    std::string text;
    // One character for each length from one to four bytes, all added to the same string, so text
    // that is already there has to survive.
    for (char32_t code : {U'A', U'\u00E9', U'\u723A', U'\U00020B9F'}) append_utf8(text, code);
    EXPECT_EQ(text, "A\xC3\xA9\xE7\x88\xBA\xF0\xA0\xAE\x9F");
}

TEST(ListsUnembeddedFont, LooksAtTheEmbeddedColumn) {
    const std::string heading =
        "name                                 type              encoding         emb sub uni object ID\n"
        "------------------------------------ ----------------- ---------------- --- --- --- ---------\n";
    // The second font has a "no" in the uni column, which must not be mistaken for one under emb.
    // Types such as CID TrueType contain a blank and Type 1 does as well, so counting words from
    // the left is not a simple way to the column.
    EXPECT_FALSE(lists_unembedded_font(heading +
        "SHMQXC+IPAexMincho                   CID TrueType      Identity-H       yes yes yes      4  0\n"
        "XGFNRO+CMR10                         Type 1            Builtin          yes yes no       6  0\n"));
    EXPECT_TRUE(lists_unembedded_font(heading +
        "Ryumin-Light                         CID Type 0C       UniJIS-UCS2-H    no  no  yes      4  0\n"));
    // A table without fonts, or no table at all, lists nothing that is not embedded.
    EXPECT_FALSE(lists_unembedded_font(heading));
    EXPECT_FALSE(lists_unembedded_font(""));
}

TEST(MentionsMissingFontFile, LooksForThePhysicalFontLine) {
    EXPECT_TRUE(mentions_missing_font_file(
        "dvipdfmx:warning: Could not locate a virtual/physical font for TFM \"ipaexg-h\".\n"
        "dvipdfmx:fatal: Cannot proceed without .vf or \"physical\" font for PDF output...\n"));
    // The warning about the TFM does not count by itself; in the text above it is the fatal line
    // that decides.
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
    // For Windows only two parts of the message are checked, so its other words may change without
    // breaking this test.
    EXPECT_NE(missing_tool_message(TexTool::platex, true).find("TeX Live for Windows"), std::string::npos);
    EXPECT_NE(missing_tool_message(TexTool::platex, true).find("bin\\windows"), std::string::npos);
}

}  // namespace

// The preamble a format holds is what typesets: the header comments that name the tape are not
// part of it, and the document given without it keeps its lines where TeX's "l.N" counts them.
TEST(DocumentPreamble, IsItsTypesettingLinesAndTheRestKeepsItsLines) {
    const std::string head = "% TeX file of quarn\r\n% Road Songs\r\n\r\n\\documentstyle[a4j]{jarticle}\r\n"
                             "\\pagestyle{empty}\r\n";
    const std::string body = "\\begin{document}\r\nx\r\n\\end{document}\r\n";
    // The comments and the empty line are gone, and the two lines left keep their CR LF.
    EXPECT_EQ(document_preamble(head + body), "\\documentstyle[a4j]{jarticle}\r\n\\pagestyle{empty}\r\n");
    // Another title in the comments must give the same preamble, or each title would seem to need
    // a format of its own.
    EXPECT_EQ(document_preamble("% Other title\r\n" + head + body), document_preamble(head + body));
    EXPECT_EQ(without_preamble(head + body), "\r\n\r\n\r\n\r\n\r\n" + body);
    // No document begins: nothing to leave out.
    EXPECT_EQ(document_preamble("\\relax\n"), "");
    EXPECT_EQ(without_preamble("\\relax\n"), "\\relax\n");
    // LF alone, and a line that only begins like it.
    EXPECT_EQ(without_preamble("\\x\n\\begin{document}x\n\\begin{document}\n"), "\n\n\\begin{document}\n");
}
