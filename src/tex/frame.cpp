// The document frame and the size commands.
#include <cstring>

#include "tex.h"

// The begin line of both pictures.
static const char PICTURE_BEGIN[] = "\\begin{picture}(%.2lf,%.2lf)(0,0)";

void font_size_command(TexWriter& out, int code) {
    const FontSize* size = font_size_of(code);
    // Keeping the old text is what makes the next size line repeat the last valid size.
    if (size == nullptr) return;
    // The size text has 16 bytes, so a command in the font table may be at most 15 characters
    // long.
    std::strcpy(out.size_text, size->command);
}

void write_size_line(TexWriter& out) {
    write_picture_line(out, "%s", out.size_text);
}

void write_document_head(TexWriter& out, const char* argument, const LabelData& data, const CaseGeometry& geometry) {
    // Without this, a size left by an earlier document through the same writer would show up in
    // this one's first size line.
    out.size_text[0] = '\0';
    write_frame_line(out, "%% TeX file of quarn");
    write_frame_line(out, "%% Ver.%s", VERSION_TEXT);
    write_frame_line(out, "%% %s", argument);
    write_frame_line(out, "%%");
    write_frame_line(out, "%% %s", data.title_lines[0]);
    if (data.title_last == 1) {
        write_frame_line(out, "%% %s", data.title_lines[1]);
    } else {
        // A bare comment line stands in for the second title, so the header has the same number of
        // lines either way.
        write_frame_line(out, "%%");
    }
    write_frame_line(out, "%%");
    write_frame_line(out, "%% %s", geometry.case_name);
    write_frame_text(out, "");
    write_frame_line(out, "\\documentstyle[a4j]{jarticle}");
    write_frame_line(out, "\\pagestyle{empty}");
    write_frame_line(out, "\\begin{document}");
    write_frame_line(out, "\\linethickness{0.05mm}");
    write_frame_line(out, "\\parindent=0mm");
    write_frame_line(out, "\\setlength{\\unitlength}{1mm}");
    // Leaves the picture open. The card picture must come next, then write_between_pictures, which
    // closes it and opens the seal's, then the seal picture and write_document_end.
    write_frame_line(out, PICTURE_BEGIN, geometry.card_width, geometry.card_height);
}

void write_between_pictures(TexWriter& out, const PrintSettings& settings) {
    write_frame_line(out, "\\end{picture}");
    write_frame_line(out, "\\vspace{2mm}");
    write_frame_line(out, "\\\\");
    write_frame_line(out, "%%");
    write_frame_line(out, "%%\x83V\x81[\x83\x8B");  // %%シール
    // The seal drawing computes its geometry from the same settings, so the size declared here
    // fits the labels drawn later.
    const SealGeometry seal = compute_seal_geometry(settings);
    write_frame_line(out, PICTURE_BEGIN, seal.width, seal.picture_height);
}

void write_document_end(TexWriter& out) {
    write_frame_line(out, "\\end{picture}");
    write_frame_line(out, "\\end{document}");
}
