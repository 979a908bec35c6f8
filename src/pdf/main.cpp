// quarn-pdf: typesets quarn's document for a data file into a PDF (and a PNG preview), or writes
// the calibration page.
#include "pdf.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    ignore_file_size_signal();
    return run_quarn_pdf(argc, argv);
}
