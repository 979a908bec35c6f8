// quarn-sheet: many tapes' cards and seals on few pages, as quarn draws them.
#include "sheet.h"

int main(int argc, char** argv) { return run_sheet(argc, argv); }
