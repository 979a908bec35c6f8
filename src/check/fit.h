// The fit model: how wide LaTeX sets a text at a size, and the checks that a printed text fits
// the box quarn draws for it. Owns the width estimate and the wording of the fit findings; the
// boxes themselves and the sizes come from the layout module, the texts from the final label data.
#pragma once

#include "../datafile/datafile.h"
#include "findings.h"

// Where each text that can reach the document came from: the physical line of its value line,
// 0 for a text that no line gave (it is not checked).
struct TextSources {
    long title_line[2];
    long entry_line[2][MAX_ENTRIES];
    long date_line;
    long bias_line;
    long nr_line;
    long source_line;
};

// The width in mm that LaTeX is estimated to give `written` (the text as it stands in the
// document) at the size `size_code` (0 to 9).
double estimate_width_mm(const char* written, int size_code);

// Adds a finding on `line` when `written` is estimated wider than `box_width` mm at `size_code`:
// `what` names the text, `text` is the user's text as quoted, `box_name` the box, and `extra`
// says what the estimate counts besides the text (empty for nothing).
void report_too_wide(FindingList& findings, long line, const char* what, const char* text, const char* written,
                     int size_code, double box_width, const char* box_name, const char* extra);

// Every fit check on the label data that quarn will draw.
void check_fit(FindingList& findings, const LabelData& data, const TextSources& sources);
