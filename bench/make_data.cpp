// Writes a benchmark data file: make_data MEGABYTES FILE (a megabyte being 1,000,000 bytes).
// The file ends at the first tape boundary at or past the size asked for.
#include <cstdio>
#include <cstdlib>

#include "data_gen.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_data MEGABYTES FILE\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const double megabytes = std::strtod(argv[1], &end);
    if (end == argv[1] || *end != '\0' || !(megabytes > 0.0)) {
        std::fprintf(stderr, "make_data: bad size \"%s\"\n", argv[1]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_data: cannot create %s\n", argv[2]);
        return 1;
    }
    const std::size_t written = bench::write_data(file, static_cast<std::size_t>(megabytes * 1e6));
    if (std::fclose(file) != 0 || written == 0) {
        std::fprintf(stderr, "make_data: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
