// The boxed texts of the card and the seals: what each box holds, at what size, where.
#include <cstdio>
#include <cstring>

#include "tex.h"

// The version stamp's box, in the card's upper right corner.
static constexpr double STAMP_HEIGHT = 1.5;
static constexpr double STAMP_WIDTH = 6.0;
// The box of a side's letter over its list.
static constexpr double SIDE_LETTER_WIDTH = 5.0;

static const char* const DATA_CAPTIONS[4] = {"DATE : ", "BIAS : ", "DOLBY : ", "SOURCE : "};

static BoxedText& add_box(BoxList& list, BoxKind kind, int side, int index, int size, double x, double y,
                          double width, double height, const char* align) {
    BoxedText& box = list.boxes[list.count++];
    box.kind = kind;
    box.side = side;
    box.index = index;
    box.caption = "";
    box.value = "";
    box.text[0] = '\0';
    box.size = size;
    box.x = x;
    box.y = y;
    box.width = width;
    box.height = height;
    std::strcpy(box.align, align);
    return box;
}

// The size in force after a size line for `code`: a code outside 0 to 9 writes nothing new, so
// what was in force stays.
static int size_after(int code, int in_force) { return font_size_of(code) != nullptr ? code : in_force; }

void list_card_boxes(const LabelData& data, const CaseGeometry& geometry, const PictureStyle& style, BoxList& list) {
    list.count = 0;
    const double width = geometry.card_width;
    const double list_height = geometry.list_height;
    const double row_pitch = geometry.row_pitch;
    int in_force = PICTURE_SIZE;

    if (geometry.has_data_band) {
        in_force = DATA_BAND_SIZE;
        const double base = (list_height + geometry.title_height) + 1.0;
        const char* const values[4] = {data.date_text, data.bias_text, data.nr_text, data.source_text};
        for (int i = 0; i < 4; ++i) {
            BoxedText& box = add_box(list, BOX_DATA_FIELD, SIDE_A, i, in_force, 0.0,
                                     base + geometry.data_row_height * static_cast<double>(3 - i), width,
                                     geometry.data_row_height, "");
            box.caption = DATA_CAPTIONS[i];
            box.value = values[i];
            std::snprintf(box.text, sizeof box.text, "%s%s", box.caption, box.value);
        }
    }

    // The title's size line holds the last size a valid code set: with none yet, the band's or
    // the picture's size stays in force.
    in_force = size_after(data.settings.title_size, in_force);
    if (data.title_last == 1) {
        // The second title line goes in the lower half, and is written first.
        const double half = geometry.title_height / 2.0 - 1.0;
        add_box(list, BOX_TITLE_LINE, SIDE_A, 1, in_force, 0.0, list_height + 1.0, width, half, "");
        add_box(list, BOX_TITLE_LINE, SIDE_A, 0, in_force, 0.0, geometry.title_height / 2.0 + list_height, width,
                half, "");
    } else {
        add_box(list, BOX_TITLE_LINE, SIDE_A, 0, in_force, 0.0, list_height, width, geometry.title_height, "");
    }
    for (int i = 0; i < list.count; ++i) {
        BoxedText& title = list.boxes[i];
        if (title.kind != BOX_TITLE_LINE) continue;
        title.value = data.title_lines[title.index];
        std::snprintf(title.text, sizeof title.text, "%s", title.value);
    }

    in_force = size_after(data.settings.list_size, in_force);
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        const double left = side == SIDE_A ? 0.0 : width / 2.0;
        BoxedText& letter = add_box(list, BOX_SIDE_LETTER, side, 0, in_force, left, list_height - row_pitch,
                                    SIDE_LETTER_WIDTH, row_pitch, "l");
        std::strcpy(letter.text, side == SIDE_A ? "\x82`" : "\x82" "a");  // Ａ, Ｂ
        const SideList& entries = data.sides[side];
        for (int i = 0; i < entries.count; ++i) {
            const TrackEntry& entry = entries.entries[i];
            BoxedText& track = add_box(list, BOX_TRACK, side, i, in_force, left + 1.0,
                                       list_height - static_cast<double>(i + 2) * row_pitch,
                                       geometry.track_box_width, row_pitch, entry.align);
            track.caption = entry.number;
            track.value = entry.text;
            std::snprintf(track.text, sizeof track.text, "%s%s", entry.number, entry.text);
        }
    }

    double stamp_y = (list_height + geometry.title_height) + 0.5;
    // Without a data band the title band's top is the card's edge: the stamp goes just under it.
    if (style.stamp_inside && stamp_y + STAMP_HEIGHT > geometry.card_height) {
        stamp_y = geometry.card_height - 0.5 - STAMP_HEIGHT;
    }
    BoxedText& stamp = add_box(list, BOX_STAMP, SIDE_A, 0, STAMP_SIZE, width - STAMP_WIDTH, stamp_y, STAMP_WIDTH,
                               STAMP_HEIGHT, "");
    std::strcpy(stamp.text, VERSION_TEXT);
}

// The size in force at a seal title: the seal picture starts at the normal size, and its size
// line repeats the last size that any valid code set, the card's title and list sizes included.
static int seal_title_size(const PrintSettings& settings) {
    return size_after(settings.seal_size, size_after(settings.list_size, size_after(settings.title_size, PICTURE_SIZE)));
}

void list_seal_boxes(const LabelData& data, int side, BoxList& list) {
    const SealGeometry seal = compute_seal_geometry(data.settings);
    const double base = side == SIDE_A ? seal.upper_y : 0.0;
    BoxedText& title = add_box(list, BOX_SEAL_TITLE, side, 0, seal_title_size(data.settings), seal.text_x, base,
                               seal.text_width, seal.text_height, "l");
    title.caption = side == SIDE_A ? "A : " : "B : ";
    title.value = data.title_lines[0];
    std::snprintf(title.text, sizeof title.text, "%s%s%s%s", title.caption, data.title_lines[0],
                  data.title_separator, data.title_lines[1]);
    BoxedText& mark = add_box(list, BOX_SEAL_MARK, side, 0, NR_MARK_SIZE, seal.text_x, base, seal.text_width,
                              seal.text_height, "r");
    mark.caption = "N.R. ";
    mark.value = data.nr_text;
    std::snprintf(mark.text, sizeof mark.text, "\\underline{%s%s}", mark.caption, mark.value);
}

void list_boxed_texts(const LabelData& data, const CaseGeometry& geometry, BoxList& list) {
    list_card_boxes(data, geometry, PictureStyle{true, false}, list);
    list_seal_boxes(data, SIDE_A, list);
    list_seal_boxes(data, SIDE_B, list);
}
