// Reads the DVI file that pLaTeX wrote and decides whether dvipdfmx may see it. A \special is the
// one way a document's text reaches dvipdfmx, and dvipdfmx obeys specials that read any file
// (pdf:fstream, pdf:image, PSfile), run Ghostscript, or put actions, annotations and JavaScript
// into the PDF; openin_any binds only pLaTeX. However a data file spells a special, it ends up
// as an xxx1..xxx4 command in the DVI, so reading the DVI itself is what no spelling gets round:
// every special must be one of the few that quarn's own documents write. What to tell the user
// is the caller's; which text a special came from is found in the data file by
// data_line_with_special.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One \special in a DVI file.
struct DviSpecial {
    std::string text;         // its bytes as the DVI holds them
    std::size_t offset = 0;   // where its opcode is in the file
    int page = 0;             // the page it is on, from 1; 0 before the first page
};

// What a DVI file holds, as far as dvipdfmx is concerned.
struct DviScan {
    bool parsed = false;       // false: not a whole DVI file by the format's rules
    std::string problem;       // why not, with the byte offset; empty when parsed
    std::vector<DviSpecial> specials;
    int pages = 0;
};

// Reads `bytes` as a DVI file as TeX and pTeX write it (identification 2, or 3 in the
// postamble after pTeX's direction command 255): preamble, pages of set, put, rule, move,
// push/pop, font and special commands, postamble with its font definitions, and the 223
// padding. Anything else, or a file cut short, leaves `parsed` false. Never reads past `bytes`.
DviScan scan_dvi(const std::string& bytes);

// A paper a document of ours is made for, in mm: the sizes its paper-size specials may name.
// Each document's maker says which (a sheet its paper; quarn's label and the calibration page
// write none), and the check takes no other.
struct PaperSize {
    double width_mm = 0;
    double height_mm = 0;
};

// True when `text` is a special that quarn's documents write and that can do nothing but what
// they ask of it: the paper size (papersize=W,H in mm or pt, with at most 5 digits before and
// after the point) of one of `papers` (to within 0.01 mm: the sheet writes its paper in mm,
// graphicx TeX's rounding of it in pt), a turn by a quarter (graphicx's pdf:btrans rotate 90
// ... pdf:etrans), and the LaTeX kernel's dvips header, which dvipdfmx ignores. The whole text
// must match; nothing is matched by its start alone.
bool is_allowed_special(const std::string& text, const std::vector<PaperSize>& papers);

// The first special of `scan` that is not allowed with `papers`, or nullptr when every one is.
const DviSpecial* first_refused_special(const DviScan& scan, const std::vector<PaperSize>& papers);

// `text` as a message may show it: printable ASCII as it is, every other byte as \xHH, cut to
// `limit` bytes of the original with "..." after it.
std::string printable_special(const std::string& text, std::size_t limit);

// The line of the data file `data` (its bytes, lines counted from 1 by LF) where the text of the
// special `special` stands, else (when `or_command`) the first line that holds "special" (the
// command's name however it is built up around it: \special, ^^5cspecial, \csname special),
// else 0: the special came from somewhere else. An empty `special` is looked for as the command.
int data_line_with_special(const std::string& data, const std::string& special, bool or_command = true);
