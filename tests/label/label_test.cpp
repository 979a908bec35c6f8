// The label module: a data file's bytes as every companion takes them, and the label read from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "label/label.h"

namespace {

// Which files are UTF-8 texts: the checker's rule, a byte order mark or a character of more
// than one byte in valid UTF-8; ASCII is a data file.
TEST(IsUtf8DataFile, TheCheckersRule) {
    struct Case {
        std::string bytes;
        bool want;
        const char* shows;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF*T\n", true, "a byte order mark, ASCII after it"},
        {"*T\n\xE3\x83\x86\n", true, "a character of three bytes"},
        {"*T\r\nRoad Songs\r\n", false, "ASCII alone"},
        {"*T\r\n\x83\x65\r\n", false, "Shift-JIS that is no UTF-8"},
        {"", false, "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(is_utf8_data_file(c.bytes), c.want);
    }
}

// The bytes as quarn reads them. The Shift-JIS forms are iconv's (-t CP932).
TEST(TakeTapeBytes, ShiftJisAsItStandsUtf8Converted) {
    struct Case {
        std::string file;
        bool converted;
        std::string want;
        const char* shows;
    };
    const Case cases[] = {
        {"*T\r\n\x83\x65\r\n", false, "*T\r\n\x83\x65\r\n", "Shift-JIS: every byte as it is"},
        {std::string("*T\r\n\x83\x65\x1A\0junk", 12), false, std::string("*T\r\n\x83\x65\x1A\0junk", 12),
         "Shift-JIS with Ctrl-Z and NUL: left for quarn's reader"},
        {"*T\nRoad\n", false, "*T\nRoad\n", "ASCII with LF: a data file as it is"},
        {"*T\n\xE3\x83\x86\n", true, "*T\r\n\x83\x65\r\n", "UTF-8: converted, CR LF"},
        {"\xEF\xBB\xBF*T\r\nA\r\n", true, "*T\r\nA\r\n", "a byte order mark: dropped"},
        {"*A\n\xE5\xA4\x9C\xE3\x81\xAE\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x96\xE3\x80\x80" "4\xE5\x88\x86" "12\xE7\xA7\x92\n",
         true, "*A\r\n\x96\xE9\x82\xCC\x83h\x83\x89\x83" "C\x83u\x81@4\x95\xAA" "12\x95" "b\r\n",
         "夜のドライブ　4分12秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        TapeBytes tape;
        EXPECT_TRUE(take_tape_bytes(c.file, tape));
        EXPECT_EQ(tape.converted, c.converted);
        EXPECT_EQ(tape.bytes, c.want);
        const std::vector<std::string> want_messages =
            c.converted ? std::vector<std::string>{"T.txt: note: UTF-8 text, read as converted to Shift-JIS"}
                        : std::vector<std::string>{};
        EXPECT_EQ(tape_messages("T.txt", tape), want_messages);
    }
}

// A character without a Shift-JIS form refuses the file, with its place as FILE:LINE:COL.
TEST(TakeTapeBytes, ConversionErrorRefusesTheFile) {
    TapeBytes tape;
    EXPECT_FALSE(take_tape_bytes("*T\nSongs \xF0\x9F\x8E\xB5\n*\n", tape));
    EXPECT_TRUE(tape.converted);
    EXPECT_EQ(tape.bytes, "");
    const std::vector<std::string> want = {
        "bad.txt:2:7: error: U+1F3B5 '\xF0\x9F\x8E\xB5' (MUSICAL NOTE) has no Shift-JIS form; leave it out or write "
        "it with other characters"};
    EXPECT_EQ(tape_messages("bad.txt", tape), want);
}

// Warnings that fill the list before the error: the error is said after them all the same, and
// only the messages left out are counted.
TEST(TakeTapeBytes, ErrorAfterAFullListOfWarnings) {
    std::string long_lines;   // a warning each: 256 bytes, one more than quarn reads at once
    for (int i = 0; i < 20; ++i) long_lines += std::string(256, 'x') + "\n";
    const std::string error = "error: U+1F3B5 '\xF0\x9F\x8E\xB5' (MUSICAL NOTE) has no Shift-JIS form; leave it out or "
                              "write it with other characters";
    struct Case {
        std::string file;
        std::size_t warnings;
        std::string error_line;
        std::string note;
    };
    const Case cases[] = {
        {long_lines + "\xF0\x9F\x8E\xB5\n", 20, "bad.txt:21:1: " + error, ""},
        {long_lines + long_lines + "\xF0\x9F\x8E\xB5\n" + long_lines, 20, "bad.txt:41:1: " + error,
         "bad.txt: note: 40 more of the conversion's messages, not listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error_line);
        TapeBytes tape;
        EXPECT_FALSE(take_tape_bytes(c.file, tape));
        const std::vector<std::string> lines = tape_messages("bad.txt", tape);
        ASSERT_EQ(lines.size(), c.warnings + 1 + !c.note.empty());
        for (std::size_t i = 0; i < c.warnings; ++i) {
            EXPECT_EQ(lines[i].rfind("bad.txt:" + std::to_string(i + 1) + ": warning: ", 0), 0u) << lines[i];
        }
        EXPECT_EQ(lines[c.warnings], c.error_line);
        if (!c.note.empty()) {
            EXPECT_EQ(lines.back(), c.note);
        }
    }
}

// The label as quarn draws it: read, prepared (numbers, spacing), its geometry and boxes.
TEST(ReadLabelBytes, PreparedWithGeometryAndBoxes) {
    TapeBytes tape;
    ASSERT_TRUE(take_tape_bytes("*T\n\xE3\x83\x86\n*\n*A\nOne\n*\n", tape));
    const auto label = std::make_unique<Label>();
    read_label_bytes(tape.bytes, *label);
    EXPECT_STREQ(label->data.title_lines[0], "\x83\x65");
    EXPECT_EQ(label->data.sides[SIDE_A].count, 1);
    EXPECT_STREQ(label->data.sides[SIDE_A].entries[0].number, "1.");
    EXPECT_STREQ(label->data.sides[SIDE_A].entries[0].text, "\\,\\,One");
    EXPECT_EQ(label->geometry.row_count, compute_case_geometry(CASE_NORMAL, 1, 0).row_count);
    std::vector<std::string> texts;
    for (int i = 0; i < label->boxes.count; ++i) texts.push_back(label->boxes.boxes[i].text);
    const std::vector<std::string> want = {
        "DATE : ", "BIAS : ", "DOLBY : ", "SOURCE : ", "\x83\x65", "\x82`", "1.\\,\\,One", "\x82" "a", VERSION_TEXT,
        "A : \x83\x65", "\\underline{N.R. }", "B : \x83\x65", "\\underline{N.R. }"};
    EXPECT_EQ(texts, want);
}

}  // namespace
