// The seal picture: the two labels for the cassette shell, side A above side B.
#include "tex.h"


static void write_seal_frame(TexWriter& out, const SealGeometry& seal, int side) {
    if (side == SIDE_A) {
        // Side A's label is raised by upper_y and side B's stands on the origin; list_seal_boxes
        // uses the same two heights as the base of its texts.
        write_picture_line(out, "\\put(0,%.2lf){\\framebox(%.2lf,%.2lf){}}", seal.upper_y, seal.width, seal.height);
    } else {
        write_picture_line(out, "\\put(0,0){\\framebox(%.2lf,%.2lf){}}", seal.width, seal.height);
    }
}

// The label's title and noise-reduction mark, the title in the size that the size text holds.
static void write_seal_texts(TexWriter& out, const LabelData& data, int side) {
    BoxList boxes;
    // list_seal_boxes appends and does not empty the list, so the count must be zero for the title
    // to land at index 0 and the mark at 1.
    boxes.count = 0;
    list_seal_boxes(data, side, boxes);
    const BoxedText& title = boxes.boxes[0];
    const BoxedText& mark = boxes.boxes[1];
    // Title and mark have the same box, the title aligned left and the mark right, so they share
    // one line of the label.
    write_picture_line(out, "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[%s]{%s}}", title.x, title.y, title.width,
                       title.height, title.align, title.text);
    write_picture_text(out, FONT_SIZES[NR_MARK_SIZE].command);
    write_picture_line(out, "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[%s]{%s}}", mark.x, mark.y, mark.width,
                       mark.height, mark.align, mark.text);
}

void write_seal_picture(TexWriter& out, const LabelData& data) { write_styled_seal_picture(out, data, true); }

void write_styled_seal_picture(TexWriter& out, const LabelData& data, bool outlined) {
    const SealGeometry seal = compute_seal_geometry(data.settings);
    // An invalid seal size leaves the list's or title's size in the size text, and the labels are
    // then set in that.
    font_size_command(out, data.settings.seal_size);
    write_size_line(out);
    if (outlined) {
        write_seal_frame(out, seal, SIDE_B);
        write_seal_frame(out, seal, SIDE_A);
    }
    write_seal_texts(out, data, SIDE_A);
    // Side A's mark has switched the document to the mark's size; this line puts the title size
    // back before side B's title.
    write_size_line(out);
    write_seal_texts(out, data, SIDE_B);
}

void write_seal_label(TexWriter& out, const LabelData& data, int side, bool outlined) {
    const SealGeometry seal = compute_seal_geometry(data.settings);
    font_size_command(out, data.settings.seal_size);
    // Each label writes its own size line, so it does not depend on what was drawn before it.
    write_size_line(out);
    if (outlined) write_seal_frame(out, seal, side);
    write_seal_texts(out, data, side);
}
