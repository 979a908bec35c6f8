// The fit checks: that each printed text fits the box quarn draws for it, across (width) and up
// (height), and that the seal title leaves room for the N.R. mark beside it. Owns the wording of
// the fit findings and the advice in them (how much to cut, which size code fits). How wide and
// tall a text is set comes from the width model (metrics.h); the boxes and the sizes from the
// layout module, the texts from the final label data.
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
    // Where a seal finding goes when the file has no title line, and the seals still print
    // "A : /": the settings line of the seal's size or height in force, else the N.R. line; 0
    // for neither, when the seal is as quarn sets it by default.
    long seal_line;
};

// The width in mm that LaTeX gives `written` (the text as it stands in the document) at the
// size `size_code` (0 to 9).
double estimate_width_mm(const char* written, int size_code);

// The largest size code below `size_code` at which `written` is at most `width` mm wide (with
// `beside` mm of other text in the same box) and at most `height` mm tall (0 for no limit), or
// -1 when none is.
int largest_fitting_size(const char* written, int size_code, double width, double beside, double height);

// Every fit check on the label data that quarn will draw.
void check_fit(FindingList& findings, const LabelData& data, const TextSources& sources);
