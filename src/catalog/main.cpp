// quarn-catalog: a catalogue of every tape of a collection, as a web page and a spreadsheet file.
#include "catalog.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    ignore_file_size_signal();
    return run_quarn_catalog(argc, argv);
}
