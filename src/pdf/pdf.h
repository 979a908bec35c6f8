// quarn-pdf: from a data file to the print in one step. Runs quarn (and quarn-check, whose
// findings are advice) on each data file, a UTF-8 one as the label module converts it,
// typesets the document with the TeX tools in a temporary directory, and puts the PDF and the
// cropped PNG preview beside the data file; or writes the calibration page. Owns the command
// line, which programs run in which order, the messages and the exit status. The typesetting
// itself and the call of quarn-check are the textools module's, the files' names the paths
// module's; the document is quarn's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The preview's picture and crop (read_pgm, preview_box) are the textools module's.
#include "textools/textools.h"

// ---- the run (pdf.cpp)

// The program: returns the shell's exit status (1 when a data file could not be typeset; 2 for a
// wrong command line, a missing tool, an output not written or one that is a data file named).
int run_quarn_pdf(int argc, char** argv);

// ---- the calibration page (calibration.cpp)

// The calibration page as a pLaTeX document in Shift-JIS, lines ended by LF: rulers of 100 and
// 50 mm across and down, the three card outlines and an 80 x 12 mm seal.
std::string calibration_document();
// The paper sizes the calibration page tells dvipdfmx: none, as quarn's document (it is one of
// its kind, \documentstyle[a4j]{jarticle}).
inline const std::vector<PaperSize> CALIBRATION_PAPERS = {};

// ---- the console (console.cpp)

// `bytes` (Shift-JIS as CP932, like quarn's texts and the data file's) as the console shows
// them: converted to UTF-8 when `utf8` and every byte is CP932; as they are otherwise. Each
// copy of `verbatim` in them (the data file's name as the console gave it) is kept as it is.
std::string console_text(const std::string& bytes, bool utf8, const std::string& verbatim = "");
