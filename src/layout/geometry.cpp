// The case kinds and the card measures derived from them, the seals' measures, and the sizes.
#include <cstring>

#include "layout.h"

namespace {

struct CaseRow {
    const char* name;
    double card_width;
    double card_height;
    double list_height;
    double title_height;
};

// Indexed by case kind, so the rows must stay in the order of CASE_NORMAL, CASE_SLIM_DATA and
// CASE_SLIM_NO_DATA. Measures are in mm. The names are split before "f" because a hex escape takes
// every hex digit that follows it, and "\x83f" would be read as one escape.
const CaseRow CASE_ROWS[] = {
    {"\x83m\x81[\x83}\x83\x8B\x83P\x81[\x83X", 102, 95, 66, 13},  // ノーマルケース
    {"\x83X\x83\x8A\x83\x80\x83P\x81[\x83X(\x83"
     "f\x81[\x83^\x97\x93\x82\xA0\x82\xE8)",  // スリムケース(データ欄あり)
     102, 91, 65, 10},
    {"\x83X\x83\x8A\x83\x80\x83P\x81[\x83X(\x83"
     "f\x81[\x83^\x97\x93\x82\xC8\x82\xB5)",  // スリムケース(データ欄なし)
     102, 75, 65, 10},
};

}  // namespace

CaseGeometry compute_case_geometry(std::int16_t case_kind, std::int16_t count_a, std::int16_t count_b) {
    const bool known = case_kind >= CASE_NORMAL && case_kind <= CASE_SLIM_NO_DATA;
    const CaseRow& row = CASE_ROWS[known ? case_kind : CASE_NORMAL];
    CaseGeometry geometry{};
    geometry.card_width = row.card_width;
    geometry.card_height = row.card_height;
    geometry.list_height = row.list_height;
    geometry.title_height = row.title_height;
    // The copy is unchecked: every name in CASE_ROWS must fit LINE_SIZE bytes with its NUL.
    std::strcpy(geometry.case_name, row.name);
    // What the list and title leave over: 95 - (66 + 13) = 16 mm for the normal case, 91 - 75 = 16
    // and 75 - 75 = 0 for the slim ones.
    geometry.data_height = geometry.card_height - (geometry.list_height + geometry.title_height);
    const std::int16_t longest = count_a > count_b ? count_a : count_b;
    geometry.row_count = longest > MIN_ROWS ? longest : static_cast<std::int16_t>(MIN_ROWS);
    // The height is shared by one pitch more than there are rows. With 12 and 8 tracks in a normal
    // case there are 12 rows, and the pitch is (66 - 1) / 13 = 5 mm. MIN_ROWS keeps the divisor
    // above zero even for two empty sides.
    geometry.row_pitch = (geometry.list_height - 1.0) / static_cast<double>(geometry.row_count + 1);
    // Gives 3.25 mm for a 16 mm band but -0.75 mm for a 0 mm one, so it means something only when
    // has_data_band is true.
    geometry.data_row_height = (geometry.data_height - 3.0) / 4.0;
    geometry.track_box_width = geometry.card_width / 2.0 - 2.0;
    // The slim case without a data band keeps a 0 mm strip; a band needs room for its rows.
    geometry.has_data_band = geometry.data_height > 5.0;
    return geometry;
}

SealGeometry compute_seal_geometry(const PrintSettings& settings) {
    SealGeometry seal{};
    seal.width = settings.seal_width;
    seal.height = settings.seal_height;
    seal.gap = 2.0;
    // With a height of 12 mm the upper label starts at 14 and the picture is 26 mm high.
    seal.upper_y = seal.height + seal.gap;
    seal.picture_height = seal.height * 2.0 + seal.gap;
    seal.text_x = 1.0;
    seal.text_width = seal.width - 2.0;
    seal.text_height = seal.height;
    return seal;
}

// The index is the size code, and PICTURE_SIZE and its fellows in layout.h are indices too, so
// reordering the rows changes what every code selects.
const FontSize FONT_SIZES[FONT_SIZE_COUNT] = {
    {"\\tiny", 5.0, "5"},         {"\\scriptsize", 7.0, "7"},  {"\\footnotesize", 8.0, "8"},
    {"\\small", 9.0, "9"},        {"\\normalsize", 10.0, "10"}, {"\\large", 12.0, "12"},
    {"\\Large", 14.4, "14.4"},    {"\\LARGE", 17.28, "17.28"}, {"\\huge", 20.74, "20.74"},
    {"\\Huge", 24.88, "24.88"},
};

const FontSize* font_size_of(int code) {
    return code >= 0 && code < FONT_SIZE_COUNT ? &FONT_SIZES[code] : nullptr;
}
