// quarn: turns a cassette's data file into the LaTeX document of its inlay card and labels.
#include "driver.h"

int main(int argc, char** argv) {
    return run_quarn(argc, argv);
}
