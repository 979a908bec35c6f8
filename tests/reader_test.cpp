// The input layer and the line reader, fed from memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/tile_scan.h"

namespace {

struct Read {
    int result;
    std::string text;
    std::string align;
    int unnumbered;
};

// The alignment text an entry preset to "l" gets from a line's option block.
std::string align_text(const DataLine& line) {
    return line.align == 'r' ? "r" : line.align == 'c' ? "" : "l";
}

// Reads one line of `bytes`.
Read read_one(const std::string& bytes) {
    InputStream in;
    open_input_memory(in, bytes.data(), bytes.size());
    DataLine line;
    Read got;
    got.result = read_data_line(in, line);
    got.text.assign(line.text, static_cast<std::size_t>(line.length));
    got.align = align_text(line);
    got.unnumbered = line.unnumbered ? 1 : 0;
    return got;
}

// A stream and what every read of it needs.
struct Reader {
    std::string bytes;  // kept here: the stream reads them in place
    InputStream in;
    unsigned char block[INPUT_BLOCK_SIZE];
    DataLine line;
    explicit Reader(std::string data) : bytes(std::move(data)) { open_input_memory(in, bytes.data(), bytes.size()); }
    explicit Reader(std::FILE* file) { open_input_file(in, file, block, sizeof block); }
    ReadResult read() { return read_data_line(in, line); }
    std::string text() const { return std::string(line.text, static_cast<std::size_t>(line.length)); }
    // Every line still to come, as "text|result" pieces.
    std::string read_all() {
        std::string all;
        ReadResult result;
        while ((result = read()) != READ_END) all += text() + "|" + std::to_string(result) + "\n";
        return all;
    }
};

std::string read_all(const std::string& bytes) {
    Reader reader(bytes);
    return reader.read_all();
}

TEST(ReadDataLine, OptionBlocksCommentsAndLineEnds) {
    struct Case {
        const char* line;
        bool line_end;
        const char* text;
        const char* align;
        int unnumbered;
        int result;
    };
    const Case cases[] = {
        {"Title", true, "Title", "l", 0, READ_LINE},
        {"Title", false, "Title", "l", 0, READ_LINE},
        {"Song <r>", true, "Song ", "r", 0, READ_LINE},
        {"Song <r>", false, "Song ", "r", 0, READ_LINE},
        {"Song <c>", true, "Song ", "", 0, READ_LINE},
        {"Song <\\>", true, "Song ", "l", 1, READ_LINE},
        {"Song <r\\>", true, "Song ", "r", 1, READ_LINE},
        {"Song <rc>", true, "Song ", "r", 0, READ_LINE},
        {"Song <cr>", true, "Song ", "", 0, READ_LINE},
        {"Song <x>", true, "Song ", "l", 0, READ_LINE},
        {"a<r<>", true, "a", "r", 0, READ_LINE},
        {"Song % live <r>", true, "Song ", "r", 0, READ_LINE},
        {"Song <r> % live", true, "Song <r> ", "l", 0, READ_LINE},
        {"Song <%r>", true, "Song ", "r", 0, READ_LINE},
        {"<r>", true, "", "r", 0, READ_LINE},
        {"*", true, "*", "l", 0, READ_STAR},
        {"*<r>", true, "*", "r", 0, READ_STAR},
        {" % note", true, " ", "l", 0, READ_LINE},
        {"ab%cd%ef", true, "ab", "l", 0, READ_LINE},
        {"\x83\x5C<\x83\x5C>", true, "\x83\x5C", "l", 1, READ_LINE},  // ソ<ソ>: 0x5C acts as a backslash
        // No '<' where the search looks: the '>' stays, and the rest goes on as for any line.
        {">", true, ">", "l", 0, READ_LINE},
        {"<>", true, "<>", "l", 0, READ_LINE},
        {"x<>", false, "x<>", "l", 0, READ_LINE},
        {"ab>%c", true, "ab>", "l", 0, READ_LINE},
        // A '%' that is a double-byte character's second byte starts no comment.
        {"\x81%x%y", true, "\x81%x", "l", 0, READ_LINE},
        {"*end", true, "*end", "l", 0, READ_STAR},
        {" *", true, " *", "l", 0, READ_LINE},
        {"   ", true, "   ", "l", 0, READ_LINE},
        {"abc\x81", true, "abc\x81", "l", 0, READ_LINE},  // lead byte last: the comment walk ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Read got = read_one(std::string(c.line) + (c.line_end ? "\r\n" : ""));
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.align, c.align);
        EXPECT_EQ(got.unnumbered, c.unnumbered);
        EXPECT_EQ(got.result, c.result);
    }
}

// What the reader did to each line it delivers, the same through the view and the copy: the
// physical line (comment, blank and CR-only lines counted, a long line's pieces sharing it), the
// '%' where the inline comment cut the text, and the option block's '<' and one past its '>'.
TEST(ReadDataLine, ReportsLineNumberCommentAndOptionBlock) {
    struct Case {
        std::string bytes;
        std::vector<std::string> want;  // "line|comment_at|option_at-option_end" for each line delivered
        const char* shows;
    };
    const std::string a255(255, 'a');
    const Case cases[] = {
        {"One\r\nTwo\r\n", {"1|-1|-1--1", "2|-1|-1--1"}, "plain lines"},
        {"% note\r\n\r\n\r\nSong\r\n", {"4|-1|-1--1"}, "comment and blank lines counted, not delivered"},
        {"Song % live\r\n", {"1|5|-1--1"}, "an inline comment"},
        {"Song % 4:32 <r>\r\n", {"1|5|12-15"}, "a comment before the option block"},
        {"Song <r> % x\r\n", {"1|9|-1--1"}, "a '>' before the comment: no option block"},
        {"Song <%r>\r\n", {"1|-1|5-9"}, "a '%' inside the option block cuts nothing"},
        {"\x81%x%y\r\n", {"1|3|-1--1"}, "a '%' as a double-byte character's second byte is no comment"},
        {"\x83\x81%\r\n", {"1|2|-1--1"}, "a pair whose second byte is a lead byte: the '%' after it begins one"},
        {"\x83%\x81%c\r\n", {"1|-1|-1--1"}, "nor 0x83 0x25, then 0x81 0x25"},
        {"ab\x83\x40%c\r\n", {"1|4|-1--1"}, "after a whole character, a '%' begins a comment"},
        {a255 + "bb\r\nX\r\n", {"1|-1|-1--1", "1|-1|-1--1", "2|-1|-1--1"}, "a 257-byte line: two pieces, one line"},
        {a255 + "\r\nX\r\n", {"1|-1|-1--1", "2|-1|-1--1"}, "255 bytes and the line end: one piece"},
        {a255 + "b % x <r>\r\n", {"1|-1|-1--1", "1|2|6-9"}, "the second piece's comment and block, from its start"},
        {a255 + "% x\r\n", {"1|-1|-1--1"}, "a second piece that starts with '%' is a comment line"},
        {"Song <c>", {"1|-1|5-8"}, "an option block with no line end"},
        {"One\rTwo\r\n", {"1|-1|-1--1"}, "a lone CR is dropped: still one line"},
    };
    for (const Case& c : cases) {
        for (const bool copy : {false, true}) {
            SCOPED_TRACE(std::string(c.shows) + (copy ? " (copied)" : " (view)"));
            Reader reader(c.bytes);
            reader.in.copy_lines = copy;
            std::vector<std::string> got;
            while (reader.read() != READ_END) {
                got.push_back(std::to_string(reader.line.line_number) + "|" + std::to_string(reader.line.comment_at) +
                              "|" + std::to_string(reader.line.option_at) + "-" +
                              std::to_string(reader.line.option_end));
            }
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST(ReadDataLine, SkipsCommentAndBlankLinesAndAppliesDosRules) {
    struct Case {
        std::string bytes;
        const char* lines;
        const char* shows;
    };
    const Case cases[] = {
        {"% c\r\n\r\n\n%x\r\nA\r\n", "A|0\n", "comment and blank lines skipped"},
        {"% only a comment\r\n", "", "nothing but comments"},
        {"", "", "empty file"},
        {"A\rB\r\nC", "AB|0\nC|0\n", "CR dropped wherever it stands, last line without line end"},
        {"\r\r\n", "", "a line of CRs is a blank line"},
        {"A\r\n\x1A" "B\r\n", "A|0\n", "Ctrl-Z ends the file"},
        {"AB\x1A" "CD\r\n", "AB|0\n", "Ctrl-Z in mid-line"},
        {std::string("A\0B\r\nC\r\n", 7), "A|0\nC|0\n", "NUL ends the line's text"},
        {std::string("\0xyz\r\n", 6), "|0\n", "a line that begins with NUL is empty"},
        {"\r\n*\r\n", "*|1\n", "star line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(read_all(c.bytes), c.lines);
    }
}

TEST(ReadDataLine, LongLinesArriveInPiecesOf255Bytes) {
    const std::string a300(300, 'a');
    EXPECT_EQ(read_all(a300 + "\r\n"), std::string(255, 'a') + "|0\n" + std::string(45, 'a') + "|0\n");
    // Exactly 255 bytes: delivered whole; its line end alone is then a blank line.
    EXPECT_EQ(read_all(std::string(255, 'b') + "\r\nX\r\n"), std::string(255, 'b') + "|0\nX|0\n");
    // 254 bytes and the line end fit one read.
    EXPECT_EQ(read_all(std::string(254, 'c') + "\r\n"), std::string(254, 'c') + "|0\n");
    // A piece is a line of its own: its first byte may make it a '*' or comment line.
    EXPECT_EQ(read_all(std::string(255, 'd') + "*x\r\n" + std::string(255, 'e') + "%x\r\n"),
              std::string(255, 'd') + "|0\n*x|1\n" + std::string(255, 'e') + "|0\n");
}

TEST(ReadDataLine, EndOfFileKeepsReturningEnd) {
    Reader reader("A\r\n% last comment\r\n");
    EXPECT_EQ(reader.read(), READ_LINE);
    EXPECT_EQ(reader.read(), READ_END);
    EXPECT_EQ(reader.text(), "");
    EXPECT_EQ(reader.read(), READ_END);
    EXPECT_FALSE(reader.in.failed);
}

TEST(ReadDataLine, ReadErrorEndsReading) {
    Reader reader("A\r\nB\r\n");
    EXPECT_EQ(reader.read(), READ_LINE);
    fail_input(reader.in);
    EXPECT_EQ(reader.read(), READ_END);
    EXPECT_TRUE(reader.in.failed);
}

TEST(ReadDataLine, ReadsFilesAcrossBlockBoundaries) {
    // Lines that straddle the input block, CR LF split between two blocks, Ctrl-Z in a later block.
    std::string bytes;
    std::string expected;
    for (int i = 0; bytes.size() < 3 * INPUT_BLOCK_SIZE; ++i) {
        std::string text = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        bytes += text + "\r\n";
        expected += text + "|0\n";
    }
    bytes += "last\x1A" "never\r\n";
    expected += "last|0\n";
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    Reader reader(file);
    EXPECT_EQ(reader.read_all(), expected);
    EXPECT_FALSE(reader.in.failed);
    std::fclose(file);
}

// Every piece read_raw_line hands out from the first `size` bytes of `bytes`, as its observer is
// told it (NUL bytes included), each followed by '|'; `line` is left as the last read left it.
std::string raw_pieces(const std::string& bytes, char* line, std::size_t size = std::string::npos) {
    static InputStream in;
    open_input_memory(in, bytes.data(), size < bytes.size() ? size : bytes.size());
    std::string pieces;
    const InputObserver observer = {
        &pieces,
        [](void* context, const char* piece, int length) {
            static_cast<std::string*>(context)->append(piece, static_cast<std::size_t>(length)).append("|");
        },
        nullptr};
    in.observer = &observer;
    while (read_raw_line(in, line, LINE_SIZE)) {
    }
    return pieces;
}

TEST(ReadRawLine, LineEndsAndCrsAtEveryPlaceOfAnEightByteRun) {
    struct Case {
        std::string bytes;
        std::string pieces;
        const char* shows;
    };
    const std::string a254(254, 'a');
    const std::string b255(255, 'b');
    const std::string c250(250, 'c');
    const Case cases[] = {
        {"1234567\r\nX", "1234567\n|X|", "CR eighth, its line end ninth"},
        {"12345678\r\n", "12345678\n|", "CR LF right after eight bytes"},
        {"abcdefg\nhijklmno\n", "abcdefg\n|hijklmno\n|", "line end eighth, the next line from the ninth"},
        {"ab\r\ncd\r\nef\r\n", "ab\n|cd\n|ef\n|", "three lines within twelve bytes"},
        {"123\r456789ab\r\n", "123456789ab\n|", "a lone CR fourth"},
        {"1234567\r89\r\n", "123456789\n|", "a lone CR eighth"},
        {std::string(20, 'x') + "\r" + std::string(20, 'y') + "\r\n",
         std::string(20, 'x') + std::string(20, 'y') + "\n|", "a lone CR in a long line"},
        {"1234567\r", "1234567|", "CR last in the file"},
        {std::string("ab\0cdefgh\r\n", 11), std::string("ab\0cdefgh\n|", 11), "a NUL is kept in the piece"},
        {"\r\r\r\r\r\r\r\r\r\nA\r\n", "\n|A\n|", "nine CRs before a line end"},
        {"A\r\n" + std::string(300, '\r'), "A\n|", "nothing but CRs after the last line"},
        {a254 + "\r\r\n", a254 + "\n|", "254 bytes, two CRs and the line end: one piece of 255 bytes"},
        {b255 + "\r\n", b255 + "|\n|", "255 bytes: the line end comes alone"},
        {c250 + "\r" + std::string(10, 'd') + "\n", c250 + "ddddd|ddddd\n|", "a dropped CR lets one more byte in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        char line[LINE_SIZE];
        EXPECT_EQ(raw_pieces(c.bytes, line), c.pieces);
    }
    // At the end the buffer still holds the last piece: the CRs after it wrote nothing.
    char line[LINE_SIZE];
    raw_pieces("A\r\n" + std::string(300, '\r'), line);
    EXPECT_STREQ(line, "A\n");
    // A line end just past the bytes given is not theirs.
    EXPECT_EQ(raw_pieces("1234567\r\n", line, 8), "1234567|");
}

// ---- the tile scan

// The masks of `count` bytes, one byte at a time.
TileMasks classify_bytes(const unsigned char* bytes, std::size_t count) {
    TileMasks masks = {0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] < 0x10) masks.stops |= std::uint64_t{1} << i;
        if (bytes[i] == '%') masks.percents |= std::uint64_t{1} << i;
    }
    return masks;
}

TEST(TileScan, EveryWayGivesTheMasksOfTheBytes) {
    // Bytes next to the ones looked for, and bytes that differ from them in the high bit only.
    const unsigned char alphabet[] = {'\n', '\r', 0x00, '%', 0x0B, 0x0F, 0x10, 0x8A, 0x8D, 0x80, 0xA5, 0x01,
                                      0x25 ^ 0x80, 'a', 0xFF, 0x24, 0x26, 0x09, 0x7F, 0xF0};
    std::uint32_t seed = 7;
    for (int round = 0; round < 20000; ++round) {
        unsigned char tile[TILE_SIZE];
        for (unsigned char& byte : tile) {
            seed = seed * 1103515245u + 12345u;
            byte = alphabet[(seed >> 8) % sizeof alphabet];
        }
        const TileMasks want = classify_bytes(tile, TILE_SIZE);
        const TileMasks portable = classify_tile_portable(tile);
        ASSERT_EQ(portable.stops, want.stops);
        ASSERT_EQ(portable.percents, want.percents);
#ifdef QUARN_SCAN_SSE2
        const TileMasks sse2 = classify_tile_sse2(tile);
        ASSERT_EQ(sse2.stops, want.stops);
        ASSERT_EQ(sse2.percents, want.percents);
#endif
        // A short tile reads only its own bytes, which a sanitizer build would tell.
        const std::size_t count = (seed >> 4) % (TILE_SIZE + 1);
        std::unique_ptr<unsigned char[]> exact(new unsigned char[count + 1]);
        std::memcpy(exact.get(), tile, count);
        const TileMasks short_want = classify_bytes(tile, count);
        const TileMasks short_got = classify_tile(exact.get(), count);
        ASSERT_EQ(short_got.stops, short_want.stops);
        ASSERT_EQ(short_got.percents, short_want.percents);
    }
}

// ---- the '%' that starts a comment

TEST(StartsCharacter, SameAsTheWalkFromTheStart) {
    // Every text of up to seven bytes from lead bytes of both ranges, the bytes beside them, and
    // '%'; then longer random ones.
    const unsigned char alphabet[] = {0x81, 0xE0, 0x80, 0xA0, '%'};
    const auto holds = [](const std::string& text) {
        std::vector<bool> starts(text.size(), false);
        for (std::size_t pos = 0; pos < text.size();) {
            starts[pos] = true;
            pos += is_sjis_lead(static_cast<unsigned char>(text[pos])) ? 2 : 1;
        }
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (starts_character(text.data(), at) != starts[at]) return false;
        }
        return true;
    };
    for (std::size_t length = 1; length <= 7; ++length) {
        std::size_t count = 1;
        for (std::size_t i = 0; i < length; ++i) count *= sizeof alphabet;
        for (std::size_t n = 0; n < count; ++n) {
            std::string text;
            for (std::size_t i = 0, rest = n; i < length; ++i, rest /= sizeof alphabet)
                text += static_cast<char>(alphabet[rest % sizeof alphabet]);
            ASSERT_TRUE(holds(text)) << ::testing::PrintToString(text);
        }
    }
    std::uint32_t seed = 3;
    for (int round = 0; round < 2000; ++round) {
        seed = seed * 1103515245u + 12345u;
        std::string text((seed >> 8) % LINE_SIZE + 1, 'a');
        for (char& byte : text) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<char>(alphabet[(seed >> 8) % sizeof alphabet]);
        }
        ASSERT_TRUE(holds(text)) << ::testing::PrintToString(text);
    }
}

// ---- views and copies give the same lines

// Random data files that gather what the two paths must agree on: CR LF and LF line ends, lone
// CRs, CRs before the end of the data, NULs, Ctrl-Z, lines around 64 and 255 bytes, option
// blocks, '%' after lead bytes, '*' lines, directives, comment and blank lines, no final line end.
std::string random_data_file(std::uint32_t& seed) {
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    static const char* const pieces[] = {"*A", "*B", "*T", "*D", "*P", "*S", " w 57.5", " n 2", "*", "<r>", "<c\\>",
                                         "<>", ">", "<", "% note", "%", "\x81%", "\xE0\x81%", "\x83\x5C", "\x81",
                                         "Song", " ", "r", "c"};
    const unsigned char bytes[] = {'a',  ' ',  '%',  '<',  '>',  '\\', '*',  0x81,
                                   0x9F, 0xE0, 0xFF, 0x80, 0xA0, 0xDF, 0x00, '\t'};
    std::string file;
    const std::uint32_t lines = next(40);
    for (std::uint32_t i = 0; i < lines; ++i) {
        std::string line;
        switch (next(6)) {
        case 0: line = std::string(50 + next(30), 'x'); break;  // across a tile's end
        case 1: line = std::string(250 + next(10), 'y'); break;  // around one read's size
        default: break;
        }
        const std::uint32_t parts = next(5);
        for (std::uint32_t p = 0; p < parts; ++p) {
            if (next(2) == 0) {
                line += pieces[next(sizeof pieces / sizeof pieces[0])];
            } else {
                line += static_cast<char>(bytes[next(sizeof bytes)]);
            }
        }
        if (next(4) == 0) line = std::string(1, "%*x"[next(3)]) + line;
        file += line;
        switch (next(12)) {
        case 0: file += "\n"; break;
        case 1: file += "\r"; break;
        case 2: file += "\r\r\n"; break;
        case 3: file += "\r\n\r\n"; break;
        case 4: if (next(8) == 0) file += "\x1a"; break;
        default: file += "\r\n"; break;
        }
    }
    return file;
}

// What every read of `in` delivers, and the label data it all makes.
struct Delivery {
    std::string lines;
    LabelData data;
};

void read_delivery(InputStream& in, Delivery& got) {
    DataLine line;
    ReadResult result;
    while ((result = read_data_line(in, line)) != READ_END) {
        got.lines += std::to_string(result) + "|" + std::string(line.text, static_cast<std::size_t>(line.length)) +
                     "|" + (line.align == '\0' ? '-' : line.align) + (line.unnumbered ? "\\" : "") + "|" +
                     std::to_string(line.line_number) + "|" + std::to_string(line.comment_at) + "|" +
                     std::to_string(line.option_at) + "-" + std::to_string(line.option_end) + "\n";
    }
    got.lines += in.failed ? "failed\n" : "end\n";
}

void read_label(InputStream& in, Delivery& got) {
    read_label_data(in, got.data);
}

TEST(ReadDataLine, ViewsGiveWhatCopiesGiveWhereverTheBlockAndTheTilesEnd) {
    static Delivery want, got;
    static unsigned char block[4096];
    const std::size_t block_sizes[] = {1, 3, 63, 64, 65, 255, 256, 1000, sizeof block};
    std::uint32_t seed = 11;
    for (int round = 0; round < 60; ++round) {
        const std::string body = random_data_file(seed);
        // A comment line in front moves the body across the tiles' and the block's ends.
        for (std::size_t shift = 0; shift <= 66; ++shift) {
            std::string bytes;
            if (shift == 1) bytes = "\n";
            if (shift >= 2) bytes = "%" + std::string(shift - 2, '-') + "\n";
            bytes += body;
            SCOPED_TRACE(::testing::PrintToString(bytes));
            InputStream in;
            for (int pass = 0; pass < 2; ++pass) {
                open_input_memory(in, bytes.data(), bytes.size());
                in.copy_lines = true;
                want.lines.clear();
                pass == 0 ? read_delivery(in, want) : read_label(in, want);
                open_input_memory(in, bytes.data(), bytes.size());
                got.lines.clear();
                pass == 0 ? read_delivery(in, got) : read_label(in, got);
                ASSERT_EQ(got.lines, want.lines);
                ASSERT_EQ(std::memcmp(&got.data, &want.data, sizeof got.data), 0);
            }
            std::FILE* file = std::tmpfile();
            ASSERT_NE(file, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            for (const std::size_t size : block_sizes) {
                SCOPED_TRACE(size);
                for (int pass = 0; pass < 2; ++pass) {
                    std::rewind(file);
                    open_input_file(in, file, block, size);
                    got.lines.clear();
                    pass == 0 ? read_delivery(in, got) : read_label(in, got);
                    open_input_memory(in, bytes.data(), bytes.size());
                    in.copy_lines = true;
                    want.lines.clear();
                    pass == 0 ? read_delivery(in, want) : read_label(in, want);
                    ASSERT_EQ(got.lines, want.lines);
                    ASSERT_EQ(std::memcmp(&got.data, &want.data, sizeof got.data), 0);
                }
            }
            std::fclose(file);
        }
    }
}

}  // namespace
