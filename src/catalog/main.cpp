// quarn-catalog: a catalogue of every tape of a collection, as a web page and a spreadsheet file.
#include "catalog.h"

int main(int argc, char** argv) {
    return run_quarn_catalog(argc, argv);
}
