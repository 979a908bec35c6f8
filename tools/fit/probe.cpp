// quarn-fit-probe: prints the width model's measure of texts, for the fit measurement.
// Each input line is a size code, a tab and a text (Shift-JIS); each output line is the text's
// natural width, height and depth in points, then 1 when the model marks the extent unknown (a
// formula of the math fonts), else 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check/metrics.h"

int main() {
    static char line[4096];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        std::size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
        char* tab = std::strchr(line, '\t');
        if (tab == nullptr) {
            std::fputs("quarn-fit-probe: a line needs a size code, a tab and a text\n", stderr);
            return 2;
        }
        *tab = '\0';
        const TextExtent extent = measure_text(tab + 1, std::atoi(line));
        std::printf("%.5f %.5f %.5f %d\n", extent.width, extent.height, extent.depth, extent.unknown ? 1 : 0);
    }
    return 0;
}
