// The font metrics that pLaTeX sets quarn's texts with, as generated into metric_tables.cpp by
// tools/fit/extract_metrics.py from the TFM files of the Latin fonts, the JFM of the Japanese
// font and the format's own codes. Only the width model (metrics.cpp) reads them.
#pragma once

constexpr int LATIN_CHAR_COUNT = 128;
constexpr int SIZE_CODE_COUNT = 10;    // \tiny (0) to \Huge (9)
constexpr int KANJI_TYPE_COUNT = 13;

struct LatinCharMetrics {
    double width;   // the widths, heights and depths in units of the font's design size
    double height;
    double depth;
    double italic;  // the italic correction after it
    bool present;   // false: the font has no such character, and TeX prints nothing
};

struct LatinFontMetrics {
    const char* name;
    double design_size;     // in points
    double slant;           // more than 0 for an italic or slanted font
    double space;           // the interword space
    double quad;            // one em
    double extra_space;     // added to a space after a sentence's end
    double x_height;
    LatinCharMetrics chars[LATIN_CHAR_COUNT];
};

// One step of a Latin font's ligature and kern program: `left` then `right` becomes the
// character `ligature`, or, when that is -1, is set apart by `kern`.
struct LigKernStep {
    int font;
    int left;
    int right;
    int ligature;
    double kern;
};

// What a size command selects: the size of the Japanese font (its metrics are the same in every
// series), and the glue that pTeX puts between Japanese and Latin letters.
struct SizeMetrics {
    double kanji_size;      // in points
    double xkanjiskip;      // natural width, in points
};

// The font families, series and shapes that the text commands choose among.
enum FontFamily { FAMILY_ROMAN, FAMILY_SANS, FAMILY_TYPEWRITER, FAMILY_COUNT };
enum FontSeries { SERIES_MEDIUM, SERIES_BOLD, SERIES_COUNT };
enum FontShape { SHAPE_UPRIGHT, SHAPE_ITALIC, SHAPE_SLANTED, SHAPE_SMALL_CAPS, SHAPE_COUNT };

// The Latin font that LaTeX selects for a size, family, series and shape, and the size it is
// used at (in points).
struct StyleFont {
    int font;
    double size;
};

struct KanjiTypeMetrics {
    double width;   // in units of the font's size
    double height;
    double depth;
};

// A JIS X 0208 code (row and cell from 0x21) that is not of the ordinary type 0 or that limits
// the glue to the Latin letters beside it (inhibitxspcode: 0 none, 1 only after it, 2 only
// before it, 3 both sides).
struct KanjiCode {
    int jis;
    int type;
    int inhibit;
};

// The space factor code and xspcode of a byte (xspcode: 1 glue allowed before the byte when a
// Japanese letter precedes it, 2 after it, 3 both, 0 neither).
struct LatinCodeMetrics {
    int sfcode;
    int xspcode;
};

// The glue or kern that the JFM puts between two types of Japanese letters; a letter next to
// anything else than a Japanese letter counts the other side as of type 0.
struct KanjiGap {
    bool present;
    double width;   // natural width, in units of the font's size
};

extern const LatinFontMetrics LATIN_FONTS[];
extern const int LATIN_FONT_COUNT;
extern const LigKernStep LIG_KERN_STEPS[];
extern const int LIG_KERN_STEP_COUNT;
// Where the steps of each font's character begin in LIG_KERN_STEPS; those of `code` end where
// those of `code + 1` begin.
extern const int LIG_KERN_FIRST[][LATIN_CHAR_COUNT + 1];
extern const SizeMetrics SIZE_METRICS[SIZE_CODE_COUNT];
extern const StyleFont STYLE_FONTS[SIZE_CODE_COUNT][FAMILY_COUNT][SERIES_COUNT][SHAPE_COUNT];
extern const KanjiTypeMetrics KANJI_TYPES[KANJI_TYPE_COUNT];
extern const KanjiGap KANJI_TYPE_GAP[KANJI_TYPE_COUNT][KANJI_TYPE_COUNT];  // [left][right]
extern const KanjiCode KANJI_CODES[];   // sorted by code
extern const int KANJI_CODE_COUNT;
extern const LatinCodeMetrics LATIN_CODES[256];
