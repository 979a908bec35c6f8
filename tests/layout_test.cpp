// The case geometry and the track numbering.
#include <gtest/gtest.h>

#include <string>

#include "layout/layout.h"

namespace {

const char NORMAL_NAME[] = "\x83m\x81[\x83}\x83\x8B\x83P\x81[\x83X";  // ノーマルケース
// The literal is cut in two after \x83 because a hex escape runs on for as long as hex digits
// follow: with the f directly behind it, the compiler would read \x83f, a value too large for a
// char.
const char SLIM_DATA_NAME[] =
    "\x83X\x83\x8A\x83\x80\x83P\x81[\x83X(\x83" "f\x81[\x83^\x97\x93\x82\xA0\x82\xE8)";  // スリムケース(データ欄あり)
const char SLIM_NO_DATA_NAME[] =
    "\x83X\x83\x8A\x83\x80\x83P\x81[\x83X(\x83" "f\x81[\x83^\x97\x93\x82\xC8\x82\xB5)";  // スリムケース(データ欄なし)

// The sizes fit together. Card height is the list, title and data heights added: 66 + 13 + 16 =
// 95, 65 + 10 + 16 = 91, 65 + 10 + 0 = 75. The row count is the longer side's count but at least
// 10, so sides of 10 and 11 give 11. The pitch is the list height less 1, divided by the rows plus
// 1: 15 rows give 65 / 16 = 4.0625.
TEST(ComputeCaseGeometry, KindsAndRowCounts) {
    struct Case {
        int kind, count_a, count_b;
        double width, height, list, title, data;
        int rows;
        double pitch, field;
        const char* name;
    };
    // The last number before the name is (data height - 3) / 4: 13 / 4 = 3.25, and -3 / 4 = -0.75
    // for kind 2, which has no data field. Kinds 3 and -48, outside 0 to 2, get the normal case's
    // sizes and name.
    const Case cases[] = {
        {0, 0, 0, 102, 95, 66, 13, 16, 10, 65.0 / 11, 3.25, NORMAL_NAME},
        {0, 10, 10, 102, 95, 66, 13, 16, 10, 65.0 / 11, 3.25, NORMAL_NAME},
        {0, 10, 11, 102, 95, 66, 13, 16, 11, 65.0 / 12, 3.25, NORMAL_NAME},
        {0, 11, 11, 102, 95, 66, 13, 16, 11, 65.0 / 12, 3.25, NORMAL_NAME},
        {0, 30, 0, 102, 95, 66, 13, 16, 30, 65.0 / 31, 3.25, NORMAL_NAME},
        {1, 3, 2, 102, 91, 65, 10, 16, 10, 64.0 / 11, 3.25, SLIM_DATA_NAME},
        {1, 0, 30, 102, 91, 65, 10, 16, 30, 64.0 / 31, 3.25, SLIM_DATA_NAME},
        {2, 0, 0, 102, 75, 65, 10, 0, 10, 64.0 / 11, -0.75, SLIM_NO_DATA_NAME},
        {3, 15, 0, 102, 95, 66, 13, 16, 15, 4.0625, 3.25, NORMAL_NAME},
        {-48, 0, 0, 102, 95, 66, 13, 16, 10, 65.0 / 11, 3.25, NORMAL_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.count_a) + " " + std::to_string(c.count_b));
        const CaseGeometry g = compute_case_geometry(static_cast<std::int16_t>(c.kind),
                                                     static_cast<std::int16_t>(c.count_a),
                                                     static_cast<std::int16_t>(c.count_b));
        EXPECT_EQ(g.card_width, c.width);
        EXPECT_EQ(g.card_height, c.height);
        EXPECT_EQ(g.list_height, c.list);
        EXPECT_EQ(g.title_height, c.title);
        EXPECT_EQ(g.data_height, c.data);
        EXPECT_EQ(g.row_count, c.rows);
        // EXPECT_EQ compares doubles exactly, so the table gives the pitch as a quotient such as
        // 65.0 / 11 and not as a rounded decimal. Arithmetic in another order may differ in the
        // last bit and fail here.
        EXPECT_EQ(g.row_pitch, c.pitch);
        EXPECT_EQ(g.data_row_height, c.field);
        EXPECT_STREQ(g.case_name, c.name);
    }
}

// Texts go into the whole entry arrays, past the counts too. They begin with a double-byte
// character, which gets no thin-space prefix. Numbers and unnumbered marks stay as init_label_data
// leaves them; the tests rely on both being empty or off.
LabelData with_entries(int numbering, int count_a, int count_b) {
    LabelData data;
    init_label_data(data);
    data.settings.numbering = static_cast<std::int16_t>(numbering);
    data.sides[SIDE_A].count = static_cast<std::int16_t>(count_a);
    data.sides[SIDE_B].count = static_cast<std::int16_t>(count_b);
    for (SideList& side : data.sides) {
        for (TrackEntry& entry : side.entries) std::snprintf(entry.text, LINE_SIZE, "\x82\xA0");  // あ
    }
    return data;
}

// The blank after each number makes an empty one visible: "1.", "" and "2." become "1.  2. ", with
// two blanks in the middle.
std::string numbers(const SideList& side) {
    std::string all;
    for (int i = 0; i < side.count; ++i) all += std::string(side.entries[i].number) + " ";
    return all;
}

TEST(PrepareTrackLines, NumberTexts) {
    LabelData data = with_entries(1, 12, 3);
    prepare_track_lines(data);
    EXPECT_EQ(numbers(data.sides[SIDE_A]), "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11. 12. ");
    EXPECT_EQ(numbers(data.sides[SIDE_B]), "1. 2. 3. ");

    data = with_entries(1, 30, 0);
    prepare_track_lines(data);
    EXPECT_STREQ(data.sides[SIDE_A].entries[19].number, "20.");
    EXPECT_STREQ(data.sides[SIDE_A].entries[29].number, "30.");

    // An unnumbered entry gets an empty number and uses none up, so the entry after it is 2. and
    // not 3.
    data = with_entries(1, 4, 2);
    data.sides[SIDE_A].entries[1].unnumbered = 1;
    data.sides[SIDE_B].entries[0].unnumbered = 1;
    data.sides[SIDE_B].entries[1].unnumbered = 1;
    prepare_track_lines(data);
    EXPECT_EQ(numbers(data.sides[SIDE_A]), "1.  2. 3. ");
    EXPECT_EQ(numbers(data.sides[SIDE_B]), "  ");

    for (int numbering : {0, 2, -48}) {
        SCOPED_TRACE(numbering);
        data = with_entries(numbering, 3, 1);
        // The planted 9. tells emptied numbers from untouched ones; the other entries start empty
        // and would look the same either way.
        std::snprintf(data.sides[SIDE_A].entries[1].number, 4, "9.");
        prepare_track_lines(data);
        // 0 empties the numbers; any other value leaves them as they were.
        EXPECT_EQ(numbers(data.sides[SIDE_A]), numbering == 0 ? "   " : " 9.  ");
        EXPECT_EQ(numbers(data.sides[SIDE_B]), " ");
    }
}

// The first byte alone decides: 0x81 to 0x9F and 0xE0 to 0xFF begin a double-byte character and
// keep the prefix out. The rows test both ends of these ranges and the bytes 0x80 and 0xA0 just
// below them.
TEST(PrepareTrackLines, ThinSpacePrefix) {
    struct Case {
        std::string text;
        std::string with_prefix;  // after numbering 1 (and 2); numbering 0 leaves every text alone
        const char* shows;
    };
    // The prefix is four bytes long, so 251 + 4 and the closing NUL make 256 bytes, while 252
    // would need 257.
    const std::string long_251(251, 'x');
    const std::string long_252(252, 'x');
    const Case cases[] = {
        {"", "\\,\\,", "empty text"},
        {"Intro", "\\,\\,Intro", "half-width letter"},
        {"\x82\xA0" "bc", "\x82\xA0" "bc", "full-width character"},
        {"\x81\x40", "\x81\x40", "lead byte 0x81"},
        {"\x9F\x40", "\x9F\x40", "lead byte 0x9F"},
        {"\xE0\x40", "\xE0\x40", "lead byte 0xE0"},
        {"\xFF", "\xFF", "lead byte 0xFF"},
        {"\xB1\xB2", "\\,\\,\xB1\xB2", "half-width katakana"},
        {"\x80", "\\,\\,\x80", "0x80 is no lead byte"},
        {"\xA0", "\\,\\,\xA0", "0xA0 is no lead byte"},
        {"\\,\\,x", "\\,\\,\\,\\,x", "an existing prefix gets another"},
        {long_251, "\\,\\," + long_251, "251 bytes still fit with the prefix"},
        {long_252, long_252, "252 bytes stay whole, without the prefix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        for (int numbering : {0, 1, 2}) {
            // The label is built anew for each numbering, since a second run over the same text
            // would put another prefix in front.
            LabelData data = with_entries(numbering, 1, 1);
            std::snprintf(data.sides[SIDE_B].entries[0].text, LINE_SIZE, "%s", c.text.c_str());
            data.sides[SIDE_B].entries[0].unnumbered = 1;  // the prefix does not depend on the number
            prepare_track_lines(data);
            EXPECT_EQ(data.sides[SIDE_B].entries[0].text, numbering == 0 ? c.text : c.with_prefix);
        }
    }
}

TEST(PrepareTrackLines, TouchesOnlyCountedEntries) {
    LabelData data = with_entries(1, 2, 0);
    // Had the loop run past the count, this half-width text would gain a prefix and the 7. below
    // would turn into 3., so both would show it.
    std::snprintf(data.sides[SIDE_A].entries[2].text, LINE_SIZE, "old");
    std::snprintf(data.sides[SIDE_A].entries[2].number, 4, "7.");
    std::snprintf(data.sides[SIDE_B].entries[0].text, LINE_SIZE, "old");
    prepare_track_lines(data);
    EXPECT_STREQ(data.sides[SIDE_A].entries[2].text, "old");
    EXPECT_STREQ(data.sides[SIDE_A].entries[2].number, "7.");
    EXPECT_STREQ(data.sides[SIDE_B].entries[0].text, "old");
    EXPECT_STREQ(data.sides[SIDE_B].entries[0].number, "");
}

}  // namespace
