// The preview's units: where in the data file a document's line and a character come from.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "studio/preview.h"
#include "studio/preview_lines.h"

TEST(DocumentLineOfError, ReadsTheLineTexPointsTo) {
    struct Case {
        const char* error;
        long want;
        const char* shows;
    };
    // The number has to follow "l." directly: in "l.x 12" the 12 does not count. Since TeX counts
    // lines from 1, 0 is free to mean that no line was found.
    const Case cases[] = {
        {"! Undefined control sequence.\nl.45 \\put(1,2){\\foo\n", 45, "the usual error"},
        {"! Emergency stop.\n<*> label.tex\n", 0, "an error at no line of the document"},
        {"", 0, "no error"},
        {"! Undefined control sequence.\nl.7\n", 7, "the line number alone"},
        {"! x\nl.x 12\n", 0, "no number after l."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(document_line_of_error(c.error), c.want);
    }
}

TEST(DataLineOfDocumentLine, FindsTheLineThatGaveTheText) {
    // Comment and blank lines count as lines; a line's option block is not the text. The
    // document's lines are as quarn writes them for this file.
    const std::string data =
        "% a tape\r\n\r\n*T\r\nRoad Songs\r\n*D\r\n2026.08.14\r\n*A\r\nHighway Star <r>\r\nHighway Star Reprise\r\n"
        "*\r\n*B\r\nBorn\r\n*\r\n";
    // Both line numbers count from 1; a result of 0 means that no data line gave the text.
    struct Case {
        const char* document;
        long document_line;
        long want;
        const char* shows;
    };
    const Case cases[] = {
        {"x\r\n\t\\put(0,66.00){\\makebox(102.00,13.00){Road Songs}}\r\n", 2, 4, "the title"},
        {"\t\\put(1.00,54.18){\\makebox(49.00,5.91)[r]{1.\\,\\,Highway Star }}\r\n", 1, 8, "a track"},
        {"\t\\put(1.00,48.27){\\makebox(49.00,5.91)[l]{2.\\,\\,Highway Star Reprise}}\r\n", 1, 9,
         "the longest text the line holds, not one it begins with"},
        {"\t\\put(52.00,54.18){\\makebox(49.00,5.91)[l]{1.\\,\\,Born}}\r\n", 1, 12, "side B"},
        {"\t\\put(1.00,14.00){\\makebox(78.00,12.00)[l]{A : Road Songs}}\r\n", 1, 4, "a seal's title"},
        {"\\documentclass{jarticle}\r\n", 1, 0, "a line of the frame"},
        {"one line\r\n", 5, 0, "past the document's end"},
        {"{Road Songs}\r\n", 0, 0, "no line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(data_line_of_document_line(data, c.document, c.document_line), c.want);
    }
}

TEST(DataLineWithCharacter, FindsTheFirstLineHoldingIt) {
    const std::string data =
        "*T\r\nRoad\r\n"
        "\x89\xC4\x82\xCC\r\n"  // 夏の
        "*A\r\n"
        "\x87\x40\r\n"          // ①
        "\x81\x5C\r\n";         // ―
    struct Case {
        char32_t character;
        long want;
        const char* shows;
    };
    // The character is a code point while the data is Shift-JIS, so the bytes have to be read as
    // whole characters. A search byte by byte would see '@' (0x40) in the code of the circled one
    // and a backslash (0x5C) in that of the dash.
    const Case cases[] = {
        {U'\u590F', 3, "a kanji"},
        {U'\u2460', 5, "an NEC special character"},
        {U'\u2015', 6, "a character whose trail byte is 0x5C"},
        {U'R', 2, "a letter"},
        {U'\u6625', 0, "a character the file does not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(data_line_with_character(data, c.character), c.want);
    }
}

TEST(DataLineWithUnprintedCharacter, FindsTheFirstPrintedTextThatHoldsOne) {
    // The data is a std::string, not a pointer as in the tables above, because the rows are put
    // together with the bytes of ibm.
    struct Case {
        std::string data;
        long want;
        const char* shows;
    };
    const std::string ibm = "\xED\x40";  // 纊, an NEC-selected IBM extension that prints nothing
    const Case cases[] = {
        {"*T\r\nRoad\r\n*\r\n*A\r\nOne\r\nTwo " + ibm + "\r\n*\r\n*B\r\nX\r\n*\r\n", 6, "a track"},
        {"% " + ibm + "\r\n*T\r\nRoad " + ibm + "\r\n*\r\n", 3, "the title, not the comment before it"},
        {"*T\r\nRoad \x87\x40\r\n*\r\n", 0, "an NEC special character, which prints"},
        {"*T\r\n\x88\x9F\x95\x5C\r\n*\r\n", 0, "JIS X 0208, 0x5C as a second byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(data_line_with_unprinted_character(c.data), c.want);
    }
}

TEST(Previewer, SaysWhichToolIsMissingAsQuarnPdfSaysIt) {
    PreviewTools tools;
    tools.quarn = "/usr/bin/quarn";  // never run: the TeX tools are missing
    Previewer previewer(tools);
    // Only quarn's path is filled in. The missing tool comes back as a state with a message, not
    // as an exception, and platex is the one named.
    const PreviewResult got = previewer.preview("page", "*T\r\nTitle\r\n");
    EXPECT_EQ(got.state, PreviewState::no_tools);
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0].line, 0);
    EXPECT_TRUE(got.messages[0].error);
    EXPECT_EQ(got.messages[0].text,
              is_windows_host()
                  ? "platex not found. Install TeX Live for Windows (https://tug.org/texlive/) with its Japanese "
                    "collection (collection-langjapanese), and have its bin\\windows folder on the PATH."
                  : "platex not found. Install the Japanese LaTeX system (Debian: apt-get install "
                    "texlive-lang-japanese fonts-ipaexfont-mincho).");
    EXPECT_TRUE(got.image.grey.empty());
    EXPECT_TRUE(got.pdf.empty());
}

TEST(FindPreviewTools, NamesAQuarnThatIsNoProgram) {
    // putenv, which both systems have; an empty QUARN is none.
    static char chosen[] = "QUARN=/nonexistent/quarn";
    // POSIX putenv keeps the pointer and makes no copy, so the strings have to be writable and
    // outlive the test; local arrays would leave the environment pointing at a dead stack frame.
    static char none[] = "QUARN=";
    putenv(chosen);
    PreviewTools tools;
    std::string missing;
    // A QUARN that is set but cannot be run is an error naming the path, not a reason to look for
    // quarn elsewhere.
    EXPECT_FALSE(find_preview_tools(std::filesystem::path(), tools, missing));
    EXPECT_EQ(missing, "QUARN is set to '/nonexistent/quarn', which is not an executable program.");
    // The environment belongs to the whole process, so the bad path is taken out again for the
    // tests that run after this one. The checks above are EXPECTs, so this line is reached when
    // they fail too.
    putenv(none);
}
