// The calibration page: rulers and frames of known size, for checking that the printer prints
// at 100 %.

#include <cstdarg>
#include <cstdio>

#include "pdf.h"

namespace {

// The rulers: a base line with ticks every mm, longer ones every 5 and 10 mm.
const char* const RULERS[] = {
    "\\documentstyle[a4j]{jarticle}",
    "\\pagestyle{empty}",
    "\\begin{document}",
    "\\parindent=0mm",
    "\\setlength{\\unitlength}{1mm}",
    "\\begin{picture}(150,225)(0,0)",
    "\\linethickness{0.1mm}",
    "\\put(0,222){\\makebox(0,0)[l]{\\large quarn calibration page / \x8DZ\x90\xB3\x83y\x81[\x83W}}",  // \put(0,222){\makebox(0,0)[l]{\large quarn calibration page / 校正ページ}}
    "\\put(20,208){\\line(1,0){100}}",
    "\\multiput(20,208)(1,0){101}{\\line(0,1){1.5}}",
    "\\multiput(20,208)(5,0){21}{\\line(0,1){2.5}}",
    "\\multiput(20,208)(10,0){11}{\\line(0,1){4}}",
    "\\put(125,208){\\makebox(0,0)[l]{\\small 100 mm}}",
    "\\put(20,196){\\line(1,0){50}}",
    "\\multiput(20,196)(1,0){51}{\\line(0,1){1.5}}",
    "\\multiput(20,196)(5,0){11}{\\line(0,1){2.5}}",
    "\\multiput(20,196)(10,0){6}{\\line(0,1){4}}",
    "\\put(75,196){\\makebox(0,0)[l]{\\small 50 mm}}",
    "\\put(6,88){\\line(0,1){100}}",
    "\\multiput(6,88)(0,1){101}{\\line(1,0){1.5}}",
    "\\multiput(6,88)(0,5){21}{\\line(1,0){2.5}}",
    "\\multiput(6,88)(0,10){11}{\\line(1,0){4}}",
    "\\put(6,86){\\makebox(0,0)[t]{\\small 100 mm}}",
    "\\put(135,138){\\line(0,1){50}}",
    "\\multiput(135,138)(0,1){51}{\\line(1,0){1.5}}",
    "\\multiput(135,138)(0,5){11}{\\line(1,0){2.5}}",
    "\\multiput(135,138)(0,10){6}{\\line(1,0){4}}",
    "\\put(135,136){\\makebox(0,0)[t]{\\small 50 mm}}",
};

// The rulers' numbers, every 10 mm: the across rulers above their base line, the down rulers
// beside it.
struct RulerNumbers {
    // In mm, and also the ruler's length: the loop in calibration_document includes it, so 100
    // gives 11 numbers, one for each 10 mm tick.
    int last;               // the highest number
    // Both formats reach vsnprintf through a pointer, so the compiler cannot match them to their
    // arguments. Each must hold exactly two %d, position first and number second.
    const char* across;     // %d: x, then the number
    const char* down;       // %d: y, then the number
    // Where the across ruler's zero lies. It repeats the x of the ruler's \put in RULERS, 20 for
    // both, and must move with it.
    int across_x0;
    // The same for the down ruler's zero: 88 for the 100 mm ruler and 138 for the 50 mm one, as in
    // RULERS.
    int down_y0;
};
// The fixed coordinates keep the numbers clear of the 4 mm ticks. Across, they sit 5 mm above the
// base lines at 208 and 196. Down, the 100 mm ruler has them left of its line at x 6,
// right-aligned at 4, and the 50 mm ruler has them past its tick ends at 139, left-aligned at 141.
const RulerNumbers RULER_NUMBERS[] = {
    {100, "\\put(%d,213){\\makebox(0,0)[b]{\\tiny %d}}", "\\put(4,%d){\\makebox(0,0)[r]{\\tiny %d}}", 20, 88},
    {50, "\\put(%d,201){\\makebox(0,0)[b]{\\tiny %d}}", "\\put(141,%d){\\makebox(0,0)[l]{\\tiny %d}}", 20, 138},
};

// The card outlines, their names, the seal and the instructions.
const char* const FRAMES_AND_TEXT[] = {
    "\\linethickness{0.05mm}",
    "\\put(20,88){\\framebox(102,95){}}",
    "\\put(20,88){\\framebox(102,91){}}",
    "\\put(20,88){\\framebox(102,75){}}",
    "\\put(20,179){\\makebox(102,4){\\footnotesize 102\x81~95 mm \x83m\x81[\x83}\x83\x8B\x83P\x81[\x83X}}",  // \put(20,179){\makebox(102,4){\footnotesize 102×95 mm ノーマルケース}}
    "\\put(20,163){\\makebox(102,16){\\footnotesize 102\x81~91 mm \x83X\x83\x8A\x83\x80\x83P\x81[\x83X(\x83" "f\x81[\x83^\x97\x93\x82\xA0\x82\xE8)}}",  // \put(20,163){\makebox(102,16){\footnotesize 102×91 mm スリムケース(データ欄あり)}}
    "\\put(20,88){\\makebox(102,75){\\footnotesize 102\x81~75 mm \x83X\x83\x8A\x83\x80\x83P\x81[\x83X(\x83" "f\x81[\x83^\x97\x93\x82\xC8\x82\xB5)}}",  // \put(20,88){\makebox(102,75){\footnotesize 102×75 mm スリムケース(データ欄なし)}}
    "\\put(20,68){\\framebox(80,12){\\footnotesize \x83V\x81[\x83\x8B 80\x81~12 mm}}",  // \put(20,68){\framebox(80,12){\footnotesize シール 80×12 mm}}
    "\\put(0,60){\\parbox[t]{150mm}{\\small",
    "\x88\xF3\x8D\xFC\x82\xB7\x82\xE9\x82\xC6\x82\xAB\x82\xCD\x94{\x97\xA6\x82\xF0 100 \\%(\x8E\xC0\x8D\xDB\x82\xCC\x83T\x83" "C\x83Y)\x82\xC9\x82\xB5\x81" "A\x81u\x97p\x8E\x86\x82\xC9\x8D\x87\x82\xED\x82\xB9\x82\xE9\x81v\x82\xF0\x90\xD8\x82\xC1\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B",  // 印刷するときは倍率を 100 \%(実際のサイズ)にし、「用紙に合わせる」を切ってください。
    "\x88\xF3\x8D\xFC\x82\xB5\x82\xBD\x8E\x86\x82\xC5\x81" "A\x8F\xE3\x82\xCC\x92\xE8\x8BK\x82\xAA 100 mm \x82\xC6 50 mm\x81" "A\x98g\x82\xAA\x8BL\x82\xB5\x82\xBD\x90\xA1\x96@\x82\xC9\x82\xC8\x82\xC1\x82\xC4\x82\xA2\x82\xE9\x82\xB1\x82\xC6\x82\xF0\x92\xE8\x8BK\x82\xC5\x8Am\x82\xA9\x82\xDF\x82\xDC\x82\xB7\x81" "B\\\\[2mm]",  // 印刷した紙で、上の定規が 100 mm と 50 mm、枠が記した寸法になっていることを定規で確かめます。\\[2mm]
    "Print this page at 100 \\% (actual size), with no ``fit to page\\rq\\rq{} or ``shrink to margins\\rq\\rq.",
    "Then measure the print with a ruler: the rulers must be 100 mm and 50 mm long,",
    "the frames as marked. A print within half a millimetre of these is right.}}",
    "\\end{picture}",
    "\\end{document}",
};

// The attribute's numbers count parameters from 1: the format is the second, and its arguments
// start at the third.
__attribute__((format(printf, 2, 3))) void add_line(std::string& document, const char* format, ...) {
    char line[128];
    std::va_list arguments;
    va_start(arguments, format);
    // Anything past 127 bytes would be cut off without notice. The longest line made here,
    // "\put(120,213){\makebox(0,0)[b]{\tiny 100}}", has 42, but a longer format in RULER_NUMBERS
    // has to be checked against this room.
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    document += line;
    document += '\n';
}

// Kept apart from add_line because the instructions contain "100 \%", whose percent sign would
// start a conversion if the line were used as a format.
void add_literal_line(std::string& document, const char* line) {
    document += line;
    document += '\n';
}

}  // namespace

// Builds the whole LaTeX source as Shift-JIS bytes, each line ended by a newline. The order
// matters: RULERS opens the document and the picture and sets the unit to 1 mm, the numbers are
// put inside that picture, and FRAMES_AND_TEXT closes both.
std::string calibration_document() {
    std::string document;
    for (const char* line : RULERS) add_literal_line(document, line);
    for (const RulerNumbers& numbers : RULER_NUMBERS)
        for (int mm = 0; mm <= numbers.last; mm += 10) {
            // At 30 on the 100 mm ruler, the across number goes to x = 20 + 30 = 50 and the down
            // number to y = 88 + 30 = 118, each level with its tick.
            add_line(document, numbers.across, numbers.across_x0 + mm, mm);
            add_line(document, numbers.down, numbers.down_y0 + mm, mm);
        }
    // The three card frames share the corner (20,88), so they nest and only their tops differ.
    // Their sizes, 102 by 95, 91 and 75 mm, repeat CASE_ROWS in layout/geometry.cpp by hand. A
    // change to a card's size there must be made here too, in both the frame and its caption.
    for (const char* line : FRAMES_AND_TEXT) add_literal_line(document, line);
    return document;
}
