// The whole pipeline in memory, and the output name.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "paths/paths.h"

namespace {

// Checks the output name, the Shift-JIS to UTF-8 conversion and the path from input bytes to TeX
// text. The conversion tests open an InputStream and a TexWriter over buffers they own, hand both
// to convert_label, then read the result straight from the writer's buffer as a NUL-terminated
// string.
TEST(MakeOutputName, LastThreeBytesReplaced) {
    struct Case {
        const char* argument;
        const char* name;
    };
    // The name keeps its length and a dot gets no special treatment: "TAPE.D" loses "E.D" and
    // becomes "TAPtex". An argument shorter than three bytes receives the tail of "tex", so "ab"
    // becomes "ex".
    const Case cases[] = {{"TAPE.DAT", "TAPE.tex"}, {"TAPE.D", "TAPtex"}, {"TAPE", "Ttex"}, {"tex", "tex"},
                          {"ab", "ex"},             {"a", "x"},           {"", ""},         {"B:\\L\\S.DAT", "B:\\L\\S.tex"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        char name[NAME_SIZE];
        ASSERT_TRUE(make_output_name(c.argument, name, sizeof name));
        EXPECT_STREQ(name, c.name);
    }
    // Four bytes hold "abc" and its NUL exactly; "abcd" would need five.
    char small[4];
    EXPECT_TRUE(make_output_name("abc", small, sizeof small));
    EXPECT_FALSE(make_output_name("abcd", small, sizeof small));
}

TEST(SjisToUtf8, ConsoleTextsAndTheirEdges) {
    struct Case {
        const char* sjis;
        std::size_t room;
        bool converts;
        const char* utf8;
        const char* shows;
    };
    // The room includes the NUL: two half-width katakana take three bytes each, so 7 is enough and
    // 6 fails.
    const Case cases[] = {
        {"\x83t\x83@\x83" "C\x83\x8B \"%s\"", 64, true, "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB \"%s\"",
         "ファイル, the format's %s kept"},
        {"\xB6\xC0", 7, true, "\xEF\xBD\xB6\xEF\xBE\x80", "half-width katakana, exactly room for them and the NUL"},
        {"\xB6\xC0", 6, false, "", "one byte short"},
        {"\x81\x5C", 4, true, "\xE2\x80\x95", "CP932's dash, U+2015"},
        {"\x87\x40", 4, true, "\xE2\x91\xA0", "an NEC extension, circled one"},
        {"\x81\x80", 4, true, "\xC3\xB7", "a two-byte UTF-8 character, division sign"},
        {"\x81\x7F", 16, false, "", "0x7F is no second byte"},
        {"ab\x83", 16, false, "", "a lead byte at the end"},
        {"\x85\x40", 16, false, "", "an unassigned code"},
        {"", 1, true, "", "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        char out[64];
        ASSERT_LE(c.room, sizeof out);
        ASSERT_EQ(sjis_to_utf8(c.sjis, out, c.room), c.converts);
        // After a failed conversion the buffer's content is not checked, so the utf8 column of
        // those rows is unused.
        if (c.converts) {
            EXPECT_STREQ(out, c.utf8);
        }
    }
}

TEST(ConvertLabel, WholeDocumentFromMemory) {
    const std::string bytes = "*T\r\nX\r\n*\r\n*A\r\nOne\r\n*\r\n";
    InputStream in;
    open_input_memory(in, bytes.data(), bytes.size());
    static char memory[64 * 1024];
    TexWriter out;
    open_tex_memory(out, memory, sizeof memory);
    ASSERT_TRUE(convert_label(in, "t.dat", out));
    const std::string text = memory;
    const std::string head = "% TeX file of quarn\r\n% Ver." QUARN_VERSION "\r\n% t.dat\r\n%\r\n% X\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The title's '*' line ends it after one line, which leaves "*A" free to open the list whose
    // single entry appears here as number 1.
    EXPECT_NE(text.find("\t\\put(1.00,54.18){\\makebox(49.00,5.91)[l]{1.\\,\\,One}}\r\n"), std::string::npos);
    const std::string end = "\\end{picture}\r\n\\end{document}\r\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(ConvertLabel, ReadErrorWritesNothing) {
    // Reading a directory fails with an error, not an end of file.
    std::FILE* file = std::fopen(".", "rb");
    if (file == nullptr) GTEST_SKIP() << "this system does not open directories as files";
    static unsigned char block[INPUT_BLOCK_SIZE];
    InputStream in;
    open_input_file(in, file, block, sizeof block);
    char memory[1024];
    TexWriter out;
    open_tex_memory(out, memory, sizeof memory);
    EXPECT_FALSE(convert_label(in, "dir", out));
    // The buffer was not initialised by the test, so the empty string also shows that a NUL was
    // put at its start.
    EXPECT_STREQ(memory, "");
    std::fclose(file);
}

}  // namespace
