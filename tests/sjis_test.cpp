// The Shift-JIS classification at the edges of every range.
#include <gtest/gtest.h>

#include "datafile/datafile.h"

namespace {

// The four classes overlap, so each byte is checked against all of them: 0x81 can be a lead or a
// trail, and 0xA1 is both a trail and a half-width katakana.
TEST(Sjis, ByteClassesAtTheirEdges) {
    struct Case {
        unsigned char byte;
        bool lead;       // quarn's reader pairs it with the next byte
        bool pair_lead;  // the Japanese TeX pairs it with a valid second byte
        bool trail;
        bool kana;
    };
    // Rows sit on both sides of each change. Trails run from 0x40 to 0xFC without 0x7F, and 0x5C,
    // the ASCII backslash, is among them. 0xFD to 0xFF separate the two lead tests: is_sjis_lead
    // accepts them, is_sjis_pair_lead does not.
    const Case cases[] = {
        {0x00, false, false, false, false}, {0x3F, false, false, false, false}, {0x40, false, false, true, false},
        {0x5C, false, false, true, false},  {0x7E, false, false, true, false},  {0x7F, false, false, false, false},
        {0x80, false, false, true, false},  {0x81, true, true, true, false},    {0x9F, true, true, true, false},
        {0xA0, false, false, true, false},  {0xA1, false, false, true, true},   {0xDF, false, false, true, true},
        {0xE0, true, true, true, false},    {0xEF, true, true, true, false},    {0xFC, true, true, true, false},
        {0xFD, true, false, false, false},  {0xFE, true, false, false, false},  {0xFF, true, false, false, false},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; an unsigned char would be printed as a
        // character.
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(is_sjis_lead(c.byte), c.lead);
        EXPECT_EQ(is_sjis_pair_lead(c.byte), c.pair_lead);
        EXPECT_EQ(is_sjis_trail(c.byte), c.trail);
        EXPECT_EQ(is_halfwidth_katakana(c.byte), c.kana);
    }
}

// The kind depends on both bytes, not on the lead alone: under lead 0x98, trail 0x72 is assigned,
// 0x73 is not, and 0x9F is again.
TEST(Sjis, CodeKindsAtTheirEdges) {
    struct Case {
        unsigned char lead;
        unsigned char trail;
        SjisCodeKind kind;
        const char* shows;
    };
    // Each lead covers two rows of 94 cells, the second starting at trail 0x9F. For 0x88 0x9F,
    // (0x88 - 0x81) * 2 + 2 gives row 16, and 0x9F - 0x9F + 1 gives cell 1. From 0xE0 on, subtract
    // 0xC1 instead of 0x81, so 0xE0 0x40 follows on as row 63. In the first row of a pair, trails
    // above 0x7F count one cell less, because 0x7F is skipped: 0x9E is cell 94.
    const Case cases[] = {
        {0x81, 0x40, SJIS_JIS_X_0208, "row 1 cell 1, the full-width blank"},
        {0x81, 0xAC, SJIS_JIS_X_0208, "row 2 cell 14"},
        {0x81, 0xAD, SJIS_UNASSIGNED, "row 2 cell 15"},
        {0x84, 0xBE, SJIS_JIS_X_0208, "row 8 cell 32, the last box-drawing character"},
        {0x84, 0xBF, SJIS_UNASSIGNED, "row 8 cell 33"},
        {0x87, 0x40, SJIS_NEC_ROW_13, "row 13 cell 1"},
        {0x88, 0x9E, SJIS_UNASSIGNED, "row 15 cell 94"},
        {0x88, 0x9F, SJIS_JIS_X_0208, "row 16 cell 1, the first kanji"},
        {0x98, 0x72, SJIS_JIS_X_0208, "row 47 cell 51, the first level's last kanji"},
        {0x98, 0x73, SJIS_UNASSIGNED, "row 47 cell 52"},
        {0x98, 0x9F, SJIS_JIS_X_0208, "row 48 cell 1, the second level's first kanji"},
        {0x9F, 0xFC, SJIS_JIS_X_0208, "row 62 cell 94, the last lead byte before the gap"},
        {0xE0, 0x40, SJIS_JIS_X_0208, "row 63 cell 1, the first lead byte after the gap"},
        {0xEA, 0xA4, SJIS_JIS_X_0208, "row 84 cell 6, the second level's last kanji"},
        {0xEA, 0xA5, SJIS_UNASSIGNED, "row 84 cell 7"},
        {0xEC, 0xFC, SJIS_UNASSIGNED, "row 88 cell 94"},
        {0xED, 0x40, SJIS_NEC_SELECTED_IBM, "the first NEC-selected IBM extension"},
        {0xEE, 0xFC, SJIS_NEC_SELECTED_IBM, "the last NEC-selected IBM extension"},
        {0xEF, 0x40, SJIS_UNASSIGNED, "row 93"},
        {0xF0, 0x40, SJIS_USER_DEFINED, "the first user-defined code"},
        {0xF9, 0xFC, SJIS_USER_DEFINED, "the last user-defined code"},
        {0xFA, 0x40, SJIS_IBM_EXTENSION, "the first IBM extension"},
        {0xFC, 0x4B, SJIS_IBM_EXTENSION, "the last IBM extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(classify_sjis_code(c.lead, c.trail), c.kind);
    }
}

}  // namespace
