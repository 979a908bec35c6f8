// The card picture: the inlay card for the cassette case.
#include "tex.h"

// The rule across the card at height y.
static void write_rule(TexWriter& out, double y, double width) {
    write_picture_line(out, "\\put(0,%.2lf){\\line(1,0){%.2lf}}", y, width);
}

// A box of the data band or the title band, across the whole card.
static void write_band_box(TexWriter& out, const BoxedText& box) {
    // The text is passed as an argument and never as the format, so a percent sign in a title
    // cannot be taken for a conversion.
    write_picture_line(out, "\\put(0,%.2lf){\\makebox(%.2lf,%.2lf){%s}}", box.y, box.width, box.height, box.text);
}

void write_card_picture(TexWriter& out, const LabelData& data, const CaseGeometry& geometry) {
    // list_boxed_texts lists the card with this same style, so the boxes it reports are the ones
    // drawn here.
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
    // The first two rules enclose the row of the side letters, and the third closes the title band
    // above it.
    write_rule(out, list_height - row_pitch, width);
    write_rule(out, list_height, width);
    write_rule(out, list_height + geometry.title_height, width);
    // Stops at list_height, so it parts the two lists without cutting through the title.
    write_picture_line(out, "\\put(%.2lf,0){\\line(0,1){%.2lf}}", width / 2.0, list_height);
    // Dashes are 1 long and start every 2, and the cast rounds down so that none passes the right
    // edge: a width of 101 gives 50 dashes, the last from 98 to 99.
    const int dash_count = static_cast<int>(width / 2.0);
    for (int i = 1; i < geometry.row_count; ++i) {
        write_picture_line(out, "\\multiput(0,%.2lf)(2,0){%d}{\\line(1,0){1}}",
                           static_cast<double>(i) * row_pitch + 1.0, dash_count);
    }

    BoxList boxes;
    // Everything below takes boxes by position alone. The conditions and loops here must therefore
    // match those of list_card_boxes: four data fields if there is a band, the titles, each side's
    // letter and tracks, then the stamp. A box added in one place only would shift all later
    // texts.
    list_card_boxes(data, geometry, style, boxes);
    int next = 0;  // the boxes come in the order the picture draws them

    if (geometry.has_data_band) {
        write_picture_text(out, "%");
        write_picture_text(out, "%\x8A" "e\x8E\xED\x83" "f\x81[\x83^\x97\x93");  // %各種データ欄
        write_picture_text(out, FONT_SIZES[DATA_BAND_SIZE].command);
        for (int i = 0; i < 4; ++i) write_band_box(out, boxes.boxes[next++]);
    }

    // This helper takes a format, so the doubled sign writes a single percent; write_picture_text
    // above needs just one.
    write_picture_line(out, "%%");
    write_picture_line(out, "%%\x83" "A\x83\x8B\x83o\x83\x80\x96\xBC");  // %%アルバム名
    // The band's size command was written directly and is not in the size text. With an invalid
    // title size and a size text still empty, the size line holds only a tab and the band's size
    // stays in force, as size_after reckons.
    font_size_command(out, data.settings.title_size);
    write_size_line(out);
    const int title_count = data.title_last == 1 ? 2 : 1;
    for (int i = 0; i < title_count; ++i) write_band_box(out, boxes.boxes[next++]);

    write_picture_line(out, "%%");
    write_picture_line(out, "%%\x82`\x96\xCA");  // %%Ａ面
    font_size_command(out, data.settings.list_size);
    write_size_line(out);
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        if (side == SIDE_B) {
            write_picture_line(out, "%%");
            write_picture_line(out, "%%\x82" "a\x96\xCA");  // %%Ｂ面
        }
        const BoxedText& letter = boxes.boxes[next++];
        // Side A's x is written as a plain 0, side B's with two decimals. The width 5 is fixed in
        // both formats and has to agree with SIDE_LETTER_WIDTH.
        if (side == SIDE_A) {
            write_picture_line(out, "\\put(0,%.2lf){\\makebox(5,%.2lf)[l]{%s}}", letter.y, letter.height, letter.text);
        } else {
            write_picture_line(out, "\\put(%.2lf,%.2lf){\\makebox(5,%.2lf)[l]{%s}}", letter.x, letter.y, letter.height,
                               letter.text);
        }
        for (int i = 0; i < data.sides[side].count; ++i) {
            const BoxedText& track = boxes.boxes[next++];
            write_picture_line(out, "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[%s]{%s}}", track.x, track.y, track.width,
                               track.height, track.align, track.text);
        }
    }

    // Goes past the size text, which keeps the title or list size for the seal picture's size line
    // to repeat.
    write_picture_text(out, FONT_SIZES[STAMP_SIZE].command);
    const BoxedText& stamp = boxes.boxes[next];
    write_picture_line(out, "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[]{%s}}", stamp.x, stamp.y, stamp.width,
                       stamp.height, stamp.text);
}
