// quarn-sheet: many tapes' cards and seals on few pages, as quarn draws them.
#include "platform/files.h"
#include "sheet.h"

int main(int argc, char** argv) {
    ignore_file_size_signal();
    return run_sheet(argc, argv);
}
