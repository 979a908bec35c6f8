// quarn-pdf: typesets quarn's document for a data file into a PDF (and a PNG preview), or writes
// the calibration page.
#include "pdf.h"

int main(int argc, char** argv) {
    return run_quarn_pdf(argc, argv);
}
