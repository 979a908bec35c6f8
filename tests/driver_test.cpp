// The whole pipeline in memory, and the output name.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "paths/paths.h"

namespace {

TEST(MakeOutputName, LastThreeBytesReplaced) {
    struct Case {
        const char* argument;
        const char* name;
    };
    const Case cases[] = {{"TAPE.DAT", "TAPE.tex"}, {"TAPE.D", "TAPtex"}, {"TAPE", "Ttex"}, {"tex", "tex"},
                          {"ab", "ex"},             {"a", "x"},           {"", ""},         {"B:\\L\\S.DAT", "B:\\L\\S.tex"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        char name[NAME_SIZE];
        ASSERT_TRUE(make_output_name(c.argument, name, sizeof name));
        EXPECT_STREQ(name, c.name);
    }
    char small[4];
    EXPECT_TRUE(make_output_name("abc", small, sizeof small));
    EXPECT_FALSE(make_output_name("abcd", small, sizeof small));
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
    EXPECT_STREQ(memory, "");
    std::fclose(file);
}

}  // namespace
