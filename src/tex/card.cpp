// The card picture: the inlay card for the cassette case.
#include "tex.h"

// The version stamp's box, in the card's upper right corner.
static constexpr double STAMP_HEIGHT = 1.5;

// The rule across the card at height y.
static void write_rule(TexWriter& out, double y, double width) {
    write_picture_line(out, "\\put(0,%.2lf){\\line(1,0){%.2lf}}", y, width);
}

static void write_track_lines(TexWriter& out, const SideList& side, double x, const CaseGeometry& geometry) {
    for (int i = 0; i < side.count; ++i) {
        const TrackEntry& entry = side.entries[i];
        write_picture_line(out, "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[%s]{%s%s}}", x,
                           geometry.list_height - static_cast<double>(i + 2) * geometry.row_pitch,
                           geometry.track_box_width, geometry.row_pitch, entry.align, entry.number,
                           entry.text);
    }
}

void write_card_picture(TexWriter& out, const LabelData& data, const CaseGeometry& geometry) {
    write_styled_card_picture(out, data, geometry, PictureStyle{true, false});
}

void write_styled_card_picture(TexWriter& out, const LabelData& data, const CaseGeometry& geometry,
                               const PictureStyle& style) {
    const double width = geometry.card_width;
    const double list_height = geometry.list_height;
    const double row_pitch = geometry.row_pitch;

    write_picture_text(out, "%");
    write_picture_text(out, "%\x98g\x82\xCC\x95`\x89\xE6");  // %枠の描画
    if (style.outlined) write_picture_line(out, "\\put(0,0){\\framebox(%.2lf,%.2lf){}}", width, geometry.card_height);
    write_rule(out, list_height - row_pitch, width);
    write_rule(out, list_height, width);
    write_rule(out, list_height + geometry.title_height, width);
    write_picture_line(out, "\\put(%.2lf,0){\\line(0,1){%.2lf}}", width / 2.0, list_height);
    const int dash_count = static_cast<int>(width / 2.0);
    for (int i = 1; i < geometry.row_count; ++i) {
        write_picture_line(out, "\\multiput(0,%.2lf)(2,0){%d}{\\line(1,0){1}}",
                           static_cast<double>(i) * row_pitch + 1.0, dash_count);
    }

    if (geometry.has_data_band) {
        const double base = (list_height + geometry.title_height) + 1.0;
        const double field = geometry.data_row_height;
        write_picture_text(out, "%");
        write_picture_text(out, "%\x8A" "e\x8E\xED\x83" "f\x81[\x83^\x97\x93");  // %各種データ欄
        write_picture_text(out, FONT_SIZES[DATA_BAND_SIZE].command);
        write_picture_line(out, "\\put(0,%.2lf){\\makebox(%.2lf,%.2lf){DATE : %s}}", base + field * 3.0, width,
                           field, data.date_text);
        write_picture_line(out, "\\put(0,%.2lf){\\makebox(%.2lf,%.2lf){BIAS : %s}}", base + field * 2.0, width,
                           field, data.bias_text);
        write_picture_line(out, "\\put(0,%.2lf){\\makebox(%.2lf,%.2lf){DOLBY : %s}}", base + field, width, field,
                           data.nr_text);
        write_picture_line(out, "\\put(0,%.2lf){\\makebox(%.2lf,%.2lf){SOURCE : %s}}", base, width, field,
                           data.source_text);
    }

    write_picture_line(out, "%%");
    write_picture_line(out, "%%\x83" "A\x83\x8B\x83o\x83\x80\x96\xBC");  // %%アルバム名
    font_size_command(out, data.settings.title_size);
    write_size_line(out);
    static const char title_box[] = "\\put(0,%.2lf){\\makebox(%.2lf,%.2lf){%s}}";
    if (data.title_last == 1) {
        // The second title line goes in the lower half, and is written first.
        write_picture_line(out, title_box, list_height + 1.0, width, geometry.title_height / 2.0 - 1.0,
                           data.title_lines[1]);
        write_picture_line(out, title_box, geometry.title_height / 2.0 + list_height, width,
                           geometry.title_height / 2.0 - 1.0, data.title_lines[0]);
    } else {
        write_picture_line(out, title_box, list_height, width, geometry.title_height, data.title_lines[0]);
    }

    write_picture_line(out, "%%");
    write_picture_line(out, "%%\x82`\x96\xCA");  // %%Ａ面
    font_size_command(out, data.settings.list_size);
    write_size_line(out);
    write_picture_line(out, "\\put(0,%.2lf){\\makebox(5,%.2lf)[l]{\x82`}}", list_height - row_pitch,
                       row_pitch);  // Ａ
    write_track_lines(out, data.sides[SIDE_A], 1.0, geometry);

    write_picture_line(out, "%%");
    write_picture_line(out, "%%\x82" "a\x96\xCA");  // %%Ｂ面
    write_picture_line(out, "\\put(%.2lf,%.2lf){\\makebox(5,%.2lf)[l]{\x82" "a}}", width / 2.0,
                       list_height - row_pitch, row_pitch);  // Ｂ
    write_track_lines(out, data.sides[SIDE_B], width / 2.0 + 1.0, geometry);

    write_picture_text(out, FONT_SIZES[STAMP_SIZE].command);
    double stamp_y = (list_height + geometry.title_height) + 0.5;
    // Without a data band the title band's top is the card's edge: the stamp goes just under it.
    if (style.stamp_inside && stamp_y + STAMP_HEIGHT > geometry.card_height) {
        stamp_y = geometry.card_height - 0.5 - STAMP_HEIGHT;
    }
    write_picture_line(out, "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[]{%s}}", width - 6.0, stamp_y, 6.0,
                       STAMP_HEIGHT, VERSION_TEXT);
}
