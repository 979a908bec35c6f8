// What the bytes of a Shift-JIS text are: lead and second bytes, half-width katakana, and where a
// double-byte code lies against JIS X 0208.
#include "datafile.h"

namespace {

// The JIS X 0208 cells of rows 1 to 8 that hold a character.
struct CellRange {
    int row;
    int first;
    int last;
};
const CellRange SYMBOL_CELLS[] = {
    {1, 1, 94},  {2, 1, 14},  {2, 26, 33}, {2, 42, 48}, {2, 60, 74}, {2, 82, 89},
    {2, 94, 94}, {3, 16, 25}, {3, 33, 58}, {3, 65, 90}, {4, 1, 83},  {5, 1, 86},
    {6, 1, 24},  {6, 33, 56}, {7, 1, 33},  {7, 49, 81}, {8, 1, 32},
};

bool is_assigned_cell(int row, int cell) {
    if (row <= 8) {
        for (const CellRange& range : SYMBOL_CELLS) {
            if (range.row == row && cell >= range.first && cell <= range.last) return true;
        }
        return false;
    }
    if (row == 47) return cell <= 51;  // the last cell of the first kanji level
    if (row == 84) return cell <= 6;   // the last cell of the second kanji level
    return row >= 16 && row <= 83;
}

}  // namespace

bool is_sjis_lead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0;
}

bool is_sjis_pair_lead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_sjis_trail(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

bool is_halfwidth_katakana(unsigned char byte) {
    return byte >= 0xA1 && byte <= 0xDF;
}

SjisCodeKind classify_sjis_code(unsigned char lead, unsigned char trail) {
    if (lead >= 0xF0 && lead <= 0xF9) return SJIS_USER_DEFINED;
    if (lead >= 0xFA) return SJIS_IBM_EXTENSION;
    if (lead == 0xED || lead == 0xEE) return SJIS_NEC_SELECTED_IBM;
    int row = lead <= 0x9F ? (lead - 0x81) * 2 + 1 : (lead - 0xE0) * 2 + 63;
    int cell;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x9E;
    } else {
        cell = trail <= 0x7E ? trail - 0x3F : trail - 0x40;
    }
    if (row == 13) return SJIS_NEC_ROW_13;
    return is_assigned_cell(row, cell) ? SJIS_JIS_X_0208 : SJIS_UNASSIGNED;
}
