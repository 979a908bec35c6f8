// The seal picture: the two labels for the cassette shell, side A above side B.
#include "tex.h"

static const char SEAL_TITLE[] = "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[l]{%s%s%s%s}}";
static const char SEAL_NR_MARK[] = "\\put(%.2lf,%.2lf){\\makebox(%.2lf,%.2lf)[r]{\\underline{N.R. %s}}}";

void write_seal_picture(TexWriter& out, const LabelData& data) {
    const double width = data.settings.seal_width;
    const double height = data.settings.seal_height;
    const char* line_1 = data.title_lines[0];
    const char* line_2 = data.title_lines[1];
    const char* separator = data.title_separator;

    font_size_command(out, data.settings.seal_size);
    write_size_line(out);
    write_picture_line(out, "\\put(0,0){\\framebox(%.2lf,%.2lf){}}", width, height);
    write_picture_line(out, "\\put(0,%.2lf){\\framebox(%.2lf,%.2lf){}}", height + 2.0, width, height);
    write_picture_line(out, SEAL_TITLE, 1.0, height + 2.0, width - 2.0, height, "A : ", line_1, separator, line_2);
    write_picture_line(out, "\\scriptsize");
    write_picture_line(out, SEAL_NR_MARK, 1.0, height + 2.0, width - 2.0, height, data.nr_text);
    write_size_line(out);
    write_picture_line(out, SEAL_TITLE, 1.0, 0.0, width - 2.0, height, "B : ", line_1, separator, line_2);
    write_picture_line(out, "\\scriptsize");
    write_picture_line(out, SEAL_NR_MARK, 1.0, 0.0, width - 2.0, height, data.nr_text);
}
