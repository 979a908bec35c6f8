// The document frame, the size commands and the seal picture, written into memory.
#include <gtest/gtest.h>

#include <string>

#include "tex/tex.h"

namespace {

struct Document {
    char memory[64 * 1024];
    TexWriter out;
    Document() { open_tex_memory(out, memory, sizeof memory); }
    std::string text() const { return memory; }
};

TEST(SizeCommands, CodesAndOutOfRange) {
    const char* const expected[] = {"\\tiny",  "\\scriptsize", "\\footnotesize", "\\small", "\\normalsize",
                                    "\\large", "\\Large",      "\\LARGE",        "\\huge",  "\\Huge"};
    Document doc;
    write_size_line(doc.out);  // nothing set yet: a lone tab
    for (int code = 0; code <= 9; ++code) {
        font_size_command(doc.out, code);
        EXPECT_STREQ(doc.out.size_text, expected[code]);
    }
    font_size_command(doc.out, 2);
    for (int code : {10, -1, -48, 17}) {
        font_size_command(doc.out, code);
        EXPECT_STREQ(doc.out.size_text, "\\footnotesize");
    }
    write_size_line(doc.out);
    EXPECT_EQ(doc.text(), "\t\r\n\t\\footnotesize\r\n");
}

TEST(DocumentFrame, HeadLines) {
    LabelData data;
    init_label_data(data);
    std::snprintf(data.title_lines[0], LINE_SIZE, "Morning");
    const CaseGeometry geometry = compute_case_geometry(CASE_NORMAL, 0, 0);
    Document doc;
    std::snprintf(doc.out.size_text, SIZE_TEXT_SIZE, "\\Huge");
    write_document_head(doc.out, "tape1.dat", data, geometry);
    EXPECT_EQ(doc.text(),
              "% TeX file of quarn\r\n"
              "% Ver." QUARN_VERSION "\r\n"
              "% tape1.dat\r\n"
              "%\r\n"
              "% Morning\r\n"
              "%\r\n"
              "%\r\n"
              "% \x83m\x81[\x83}\x83\x8B\x83P\x81[\x83X\r\n"  // ノーマルケース
              "\r\n"
              "\\documentstyle[a4j]{jarticle}\r\n"
              "\\pagestyle{empty}\r\n"
              "\\begin{document}\r\n"
              "\\linethickness{0.05mm}\r\n"
              "\\parindent=0mm\r\n"
              "\\setlength{\\unitlength}{1mm}\r\n"
              "\\begin{picture}(102.00,95.00)(0,0)\r\n");
    EXPECT_STREQ(doc.out.size_text, "");  // a document starts with no size

    // Two title lines, a path in the argument, texts with format characters go out unchanged.
    data.title_last = 1;
    std::snprintf(data.title_lines[0], LINE_SIZE, "%s", "");
    std::snprintf(data.title_lines[1], LINE_SIZE, "%s", "100%s \\& {x}");
    Document two;
    write_document_head(two.out, "B:\\LABELS\\%d.DAT", data, compute_case_geometry(CASE_SLIM_NO_DATA, 0, 0));
    const std::string head = "% TeX file of quarn\r\n% Ver." QUARN_VERSION "\r\n% B:\\LABELS\\%d.DAT\r\n%\r\n% \r\n% 100%s \\& {x}\r\n";
    EXPECT_EQ(two.text().substr(0, head.size()), head);
    EXPECT_NE(two.text().find("\r\n\\begin{picture}(102.00,75.00)(0,0)\r\n"), std::string::npos);
}

TEST(DocumentFrame, BetweenPicturesAndEnd) {
    struct Case {
        double width, height;
        const char* begin;
    };
    const Case cases[] = {
        {80, 12, "\\begin{picture}(80.00,26.00)(0,0)"},
        {57.5, 10.25, "\\begin{picture}(57.50,22.50)(0,0)"},
        {70, 9, "\\begin{picture}(70.00,20.00)(0,0)"},
        {0.125, -3, "\\begin{picture}(0.12,-4.00)(0,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.begin);
        PrintSettings settings{};
        settings.seal_width = c.width;
        settings.seal_height = c.height;
        Document doc;
        write_between_pictures(doc.out, settings);
        write_document_end(doc.out);
        EXPECT_EQ(doc.text(), std::string("\\end{picture}\r\n\\vspace{2mm}\r\n\\\\\r\n%\r\n%\x83V\x81[\x83\x8B\r\n") +
                                  c.begin + "\r\n\\end{picture}\r\n\\end{document}\r\n");
    }
}

TEST(SealPicture, Lines) {
    LabelData data;
    init_label_data(data);
    std::snprintf(data.title_lines[0], LINE_SIZE, "Morning");
    std::snprintf(data.title_lines[1], LINE_SIZE, "Songs");
    std::snprintf(data.nr_text, LINE_SIZE, "C");
    data.settings.seal_width = 80;
    data.settings.seal_height = 12;
    data.settings.seal_size = 4;
    Document doc;
    write_seal_picture(doc.out, data);
    EXPECT_EQ(doc.text(),
              "\t\\normalsize\r\n"
              "\t\\put(0,0){\\framebox(80.00,12.00){}}\r\n"
              "\t\\put(0,14.00){\\framebox(80.00,12.00){}}\r\n"
              "\t\\put(1.00,14.00){\\makebox(78.00,12.00)[l]{A : Morning/Songs}}\r\n"
              "\t\\scriptsize\r\n"
              "\t\\put(1.00,14.00){\\makebox(78.00,12.00)[r]{\\underline{N.R. C}}}\r\n"
              "\t\\normalsize\r\n"
              "\t\\put(1.00,0.00){\\makebox(78.00,12.00)[l]{B : Morning/Songs}}\r\n"
              "\t\\scriptsize\r\n"
              "\t\\put(1.00,0.00){\\makebox(78.00,12.00)[r]{\\underline{N.R. C}}}\r\n");

    // Out-of-range seal size: both size lines repeat the size in force.
    data.settings.seal_size = 10;
    data.settings.seal_width = 57.5;
    data.settings.seal_height = 10.25;
    data.nr_text[0] = '\0';
    Document small;
    font_size_command(small.out, 3);
    write_seal_picture(small.out, data);
    const std::string text = small.text();
    const std::string first = "\t\\small\r\n\t\\put(0,0){\\framebox(57.50,10.25){}}\r\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_NE(text.find("\t\\put(0,12.25){\\framebox(57.50,10.25){}}\r\n"), std::string::npos);
    EXPECT_NE(text.find("{\\makebox(55.50,10.25)[r]{\\underline{N.R. }}}\r\n\t\\small\r\n"), std::string::npos);
}

TEST(TexWriter, MemoryThatIsTooSmallKeepsOnlyWholeLines) {
    char memory[32];
    TexWriter out;
    open_tex_memory(out, memory, sizeof memory);
    write_frame_line(out, "%s", "0123456789");
    EXPECT_FALSE(out.memory_full);
    write_frame_line(out, "%s", "0123456789abcdefghij");
    EXPECT_TRUE(out.memory_full);
    write_frame_line(out, "%s", "x");
    EXPECT_STREQ(memory, "0123456789\r\n");
}

}  // namespace
