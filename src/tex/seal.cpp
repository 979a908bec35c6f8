// The seal picture: the two labels for the cassette shell, side A above side B.
#include "tex.h"

static const char SEAL_TITLE[] = "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[l]{%s%s%s%s}}";
static const char SEAL_NR_MARK[] = "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[r]{\\underline{N.R. %s}}}";

void write_seal_picture(TexWriter& out, const LabelData& data) {
    const SealGeometry seal = compute_seal_geometry(data.settings);
    const char* line_1 = data.title_lines[0];
    const char* line_2 = data.title_lines[1];
    const char* separator = data.title_separator;

    font_size_command(out, data.settings.seal_size);
    write_size_line(out);
    write_picture_line(out, "\\put(0,0){\\framebox(%.2lf,%.2lf){}}", seal.width, seal.height);
    write_picture_line(out, "\\put(0,%.2lf){\\framebox(%.2lf,%.2lf){}}", seal.upper_y, seal.width, seal.height);
    write_picture_line(out, SEAL_TITLE, seal.text_x, seal.upper_y, seal.text_width, seal.text_height, "A : ", line_1,
                       separator, line_2);
    write_picture_text(out, FONT_SIZES[NR_MARK_SIZE].command);
    write_picture_line(out, SEAL_NR_MARK, seal.text_x, seal.upper_y, seal.text_width, seal.text_height, data.nr_text);
    write_size_line(out);
    write_picture_line(out, SEAL_TITLE, seal.text_x, 0.0, seal.text_width, seal.text_height, "B : ", line_1,
                       separator, line_2);
    write_picture_text(out, FONT_SIZES[NR_MARK_SIZE].command);
    write_picture_line(out, SEAL_NR_MARK, seal.text_x, 0.0, seal.text_width, seal.text_height, data.nr_text);
}
