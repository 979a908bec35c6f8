/*
 * Checks the helpers around the PDF: naming the output, reading a rendered page, finding its inked
 * part, showing messages on the console and writing the calibration document. Most tests run a
 * table of cases, and SCOPED_TRACE names the row that failed. The page tests share the GreyImage
 * form, one byte a pixel and row after row, which read_pgm fills and preview_box searches. Inputs
 * are built in memory and no test depends on another.
 */
#include <gtest/gtest.h>

#include <string>

#include "paths/paths.h"
#include "pdf/pdf.h"

namespace {

// The result is as long as the argument. At most three bytes are replaced, and a shorter argument
// takes as many letters from the end of the new ones, so AB becomes df.
TEST(ReplaceLastThree, ReplacesBytesNotCharacters) {
    struct Case {
        const char* argument;
        const char* want;
        const char* shows;
    };
    const Case cases[] = {
        {"TAPE.DAT", "TAPE.pdf", "the usual name"},
        {"my labels/road tape.DAT", "my labels/road tape.pdf", "blanks and a folder"},
        {"TAPE", "Tpdf", "no extension: still the last three bytes"},
        {"AB", "df", "two bytes get the last two letters"},
        {"A", "f", "one byte gets the last letter"},
        {"", "", "nothing stays nothing"},
        {"\x83\x65.DAT", "\x83\x65.pdf", "a Shift-JIS name"},
        {"\x83\x65\x83\x76", "\x83pdf", "the last three bytes cut a double-byte character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(replace_last_three(c.argument, "pdf"), c.want);
    }
}

// The pixel argument counts bytes and is not checked against the header, so a case can hold too
// few or too many.
std::string pgm(const char* header, std::size_t pixels, unsigned char fill = 0xFF) {
    return std::string(header) + std::string(pixels, static_cast<char>(fill));
}

TEST(ReadPgm, ReadsWhatPdftoppmWrites) {
    struct Case {
        std::string bytes;
        bool ok;
        std::size_t width, height;
        const char* shows;
    };
    // The refused P6 and 65535 rows carry their full data, 3 * 2 * 3 = 18 and 3 * 2 * 2 = 12
    // bytes, so the format is what refuses them. Pixels of '\n' show that one blank ends the
    // header: skipping more would eat picture bytes.
    const Case cases[] = {
        {pgm("P5\n3 2\n255\n", 6), true, 3, 2, "pdftoppm's header"},
        {pgm("P5\n# made by hand\n3 2\n255\n", 6), true, 3, 2, "a comment line"},
        {pgm("P5 3\t2 255\n", 6, '\n'), true, 3, 2, "blanks of any kind; pixels that look like blanks"},
        {pgm("P5\n3 2\n255\n", 7), true, 3, 2, "bytes past the last row are left"},
        {pgm("P5\n3 2\n255\n", 5), false, 0, 0, "a row cut short"},
        {pgm("P6\n3 2\n255\n", 18), false, 0, 0, "a colour picture"},
        {pgm("P5\n3 2\n65535\n", 12), false, 0, 0, "two bytes a pixel"},
        {pgm("P5\n0 2\n255\n", 0), false, 0, 0, "no width"},
        {"P5\n3 2\n255", false, 0, 0, "no blank after the maximum"},
        {"", false, 0, 0, "an empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        GreyImage image;
        EXPECT_EQ(read_pgm(c.bytes, image), c.ok);
        // After a refusal the image is not looked at, so the zero sizes in those rows are not
        // compared.
        if (c.ok) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            EXPECT_EQ(image.pixels.size(), c.width * c.height);
        }
    }
}

TEST(PreviewBox, CropsToTheInkWithAMargin) {
    // At 25 and 150 dpi a coarse pixel is 6 fine ones; 3 mm at 150 dpi are 17 pixels (17.7
    // cut down). The box reaches one coarse pixel past the ink's last one.
    struct Ink {
        long x, y;
        unsigned char grey;
    };
    struct Case {
        std::vector<Ink> ink;
        bool found;
        PixelBox want;
        const char* shows;
    };
    // First row: the left edge is 10 * 6 - 17 = 43, the right edge (30 + 2) * 6 + 17 = 209, so the
    // width is 166. Third row: 2 * 6 - 17 = -5 is cut to 0, and the width shrinks with it to (5 +
    // 2) * 6 + 17 = 59.
    const Case cases[] = {
        {{{10, 20, 0}, {30, 40, 0}}, true, {43, 103, 166, 166}, "two corners of ink"},
        {{{30, 20, 0}, {10, 40, 0}}, true, {43, 103, 166, 166}, "the same corners the other way round"},
        {{{2, 3, 0}, {5, 6, 199}}, true, {0, 1, 59, 64}, "cut at the left edge; 199 is ink"},
        {{{2, 3, 200}}, false, {}, "200 is not ink"},
        {{}, false, {}, "a blank page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        GreyImage page;
        page.width = 50;
        page.height = 60;
        page.pixels.assign(page.width * page.height, 0xFF);
        for (const Ink& ink : c.ink) page.pixels[static_cast<std::size_t>(ink.y) * page.width + ink.x] = ink.grey;
        PixelBox box;
        // A wrong answer ends the whole test here, because the box means nothing unless ink was
        // found.
        ASSERT_EQ(preview_box(page, 25, 150, 3, box), c.found);
        if (!c.found) continue;
        EXPECT_EQ(box.x, c.want.x);
        EXPECT_EQ(box.y, c.want.y);
        EXPECT_EQ(box.width, c.want.width);
        EXPECT_EQ(box.height, c.want.height);
    }
}

TEST(ConsoleText, ShowsShiftJisAsUtf8WhereTheConsoleWantsIt) {
    struct Case {
        const char* bytes;
        bool utf8;
        const char* want;
        const char* shows;
    };
    // Conversion is all or nothing: one byte that is no CP932 leaves the whole text as it came.
    // Bytes must be taken in pairs, since 0x5C after 0x83 belongs to the character and is no
    // backslash.
    const Case cases[] = {
        {"plain text\n", true, "plain text\n", "ASCII stays"},
        {"\x83\x65\x81\x5B\x83\x76", true, "\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x97", "テープ"},
        {"\x83\x5C\\", true, "\xE3\x82\xBD\\", "ソ with 0x5C as its second byte, then a backslash"},
        {"\xB1", true, "\xEF\xBD\xB1", "half-width katakana ｱ"},
        {"\x87\x40", true, "\xE2\x91\xA0", "the NEC row: ①"},
        {"\x83\x65\x80", true, "\x83\x65\x80", "a byte that is no CP932: all as it is"},
        {"\x83", true, "\x83", "a lead byte at the end"},
        {"\x83\x65", false, "\x83\x65", "a console that is not UTF-8 gets the bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(console_text(c.bytes, c.utf8), c.want);
    }
}

TEST(ConsoleText, KeepsTheFileNameAsTheConsoleGaveIt) {
    // ファイル "テ/x.DAT" が開けません. with the name in UTF-8, whose bytes E3 83 86 would
    // also read as CP932 (a kanji and a katakana).
    const std::string name = "\xE3\x83\x86/x.DAT";
    const std::string message = "\x83t\x83@\x83" "C\x83\x8B \"" + name + "\" \x82\xAA\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1.";
    // The text on both sides of the name is converted and the name itself is copied byte for byte.
    EXPECT_EQ(console_text(message, true, name),
              "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB \"" + name +
                  "\" \xE3\x81\x8C\xE9\x96\x8B\xE3\x81\x91\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93.");
    // The name is kept at both places where it occurs, not just the first.
    EXPECT_EQ(console_text(name + ":1: " + name, true, name), name + ":1: " + name);
    // A bad byte outside the name still leaves the whole message unconverted.
    EXPECT_EQ(console_text("\x80" + name, true, name), "\x80" + name);
    EXPECT_EQ(console_text(message, false, name), message);
}

TEST(CalibrationDocument, IsOnePictureInAJarticleDocument) {
    const std::string document = calibration_document();
    // 30 and 29 are the byte counts of the literals compared, line ends included, and must change
    // with them.
    EXPECT_EQ(document.substr(0, 30), "\\documentstyle[a4j]{jarticle}\n");
    EXPECT_EQ(document.substr(document.size() - 29), "\\end{picture}\n\\end{document}\n");
    // Each search string holds two neighbouring lines with the line ends around them, so it also
    // fixes their order. In LaTeX, [b] sets a label above its point, [r] to the left of it and [l]
    // to the right.
    EXPECT_NE(document.find("\n\\put(120,213){\\makebox(0,0)[b]{\\tiny 100}}\n\\put(4,188){\\makebox(0,0)[r]{\\tiny 100}}\n"),
              std::string::npos);
    EXPECT_NE(document.find("\n\\put(70,201){\\makebox(0,0)[b]{\\tiny 50}}\n\\put(141,188){\\makebox(0,0)[l]{\\tiny 50}}\n"),
              std::string::npos);
    EXPECT_EQ(document.find('\r'), std::string::npos);
}

}  // namespace
