// The width model: how wide, tall and deep pLaTeX sets a text of quarn's document in its box,
// worked out from the fonts' metrics (metric_tables.h) the way pTeX builds an \hbox: the bytes
// paired into Japanese letters as pTeX pairs them, Latin letters with their ligatures and kerns,
// interword spaces with the space factor, the JFM's glue around Japanese letters and the glue
// between Japanese and Latin letters, size and font commands (with LaTeX's italic corrections)
// and groups inside the text. Which box a text goes in, and what to say when it does not fit,
// is up to the fit checks.
#pragma once

constexpr double MM_PER_POINT = 25.4 / 72.27;

struct TextExtent {
    double width;   // natural width, in points
    double height;  // above the baseline
    double depth;   // below it
    bool unknown;   // it holds a formula whose extent the model cannot know: left out of the above
};

// The natural extent of `text` (Shift-JIS, NUL-terminated) as \hbox{text} started at size code
// `size` (0 to 9; any other code measures at \normalsize). A command the model does not know
// takes no room; a '%' ends the text, as it ends the line for TeX. A formula other than the
// one-symbol ones that quarn-check recommends takes no room either, and marks the extent unknown:
// its letters are of the math fonts, whose metrics the model does not hold.
TextExtent measure_text(const char* text, int size);
