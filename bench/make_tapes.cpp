// Writes a collection for the catalogue's benchmark: make_tapes COUNT DIRECTORY writes COUNT data
// files, TAPE0001.DAT onwards, one tape each, as the data files of the reader's benchmark hold
// them one after the other. The same bytes on every run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data_gen.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_tapes COUNT DIRECTORY\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const long count = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || count <= 0 || count > 9999) {
        std::fprintf(stderr, "make_tapes: bad count \"%s\"\n", argv[1]);
        return 2;
    }
    bench::Random random;
    for (long number = 1; number <= count; ++number) {
        std::string tape;
        bench::add_tape(tape, random, static_cast<unsigned long>(number));
        char name[32];
        std::snprintf(name, sizeof name, "/TAPE%04ld.DAT", number);
        const std::string path = std::string(argv[2]) + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "make_tapes: cannot create %s\n", path.c_str());
            return 1;
        }
        const bool written = std::fwrite(tape.data(), 1, tape.size(), file) == tape.size();
        if (std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "make_tapes: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
