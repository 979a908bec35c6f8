// quarn-studio's preview engine, step by step and whole: for each data file named, the median of
// RUNS runs of each step of the typesetting (quarn, platex started afresh and started ahead,
// dvipdfmx, pdftoppm to PGM and to PNG, the crop) and of Previewer::preview with and without the
// platex started ahead. Prints one table row per file, in milliseconds.
// Usage: preview_bench QUARN RUNS DATAFILE...

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "studio/preview.h"

namespace fs = std::filesystem;

namespace {

// Takes its own copy, since sorting reorders the values. An odd count gives the middle value, an
// even one the mean of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. An empty list
// gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the step once on the steady clock, which a change of the system time does not move. The
// step returns nothing, so callers capture by reference and store its result in a variable of
// their own.
double milliseconds_of(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Binary mode matters for both uses, the data files and the rendered PGM picture: neither may have
// its bytes translated.
std::string file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool ran(const RunResult& result, const char* what) {
    if (succeeded(result)) return true;
    std::fprintf(stderr, "%s failed: %s\n%s\n", what, result.reason.c_str(), result.output.c_str());
    return false;
}

}  // namespace

// Exit status 2 means wrong usage or a missing tool, 1 a step that failed. A failed step ends the
// whole program, so its data file gets no row.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: preview_bench QUARN RUNS DATAFILE...\n", stderr);
        return 2;
    }
    // The last argument lets the command line win over a QUARN already in the environment. This
    // comes before the tool lookup and before any program is started.
    setenv("QUARN", argv[1], 1);
    const int runs = std::atoi(argv[2]);
    PreviewTools tools;
    std::string missing;
    if (!find_preview_tools(fs::path(), tools, missing)) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 2;
    }
    std::printf("| data file | quarn | platex | platex ahead | dvipdfmx | pdftoppm PGM | pdftoppm PNG | crop | "
                "preview, ahead | preview, none ahead |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (int f = 3; f < argc; ++f) {
        const std::string bytes = file_bytes(argv[f]);
        // Declared inside the file loop, so that no median mixes the times of two data files.
        std::vector<double> quarn, platex, ahead, dvipdfmx, pgm, png, crop, with, without;
        for (int run = 0; run < runs; ++run) {
            // Each run gets a new directory, so no step meets an earlier run's files. Within a run
            // the steps share it, each working on what the one before left there.
            TemporaryDirectory work;
            std::string reason;
            if (!work.create("quarn-bench", reason)) return 1;
            const fs::path dir = work.path();
            LabelDocument made;
            // Only the call is timed; its outcome is checked after the clock has stopped, as with
            // the steps below.
            quarn.push_back(milliseconds_of([&] { made = make_label_document(tools.quarn, bytes, dir); }));
            if (made.failure != LabelDocumentFailure::none) return 1;
            TexStep step;
            platex.push_back(milliseconds_of([&] { step = typeset_with_platex(tools.tex.platex, dir, LABEL_DOCUMENT_NAME); }));
            if (!step.ok) return 1;
            StartedProgram started;
            // Starting the program lies outside the timing, so the "platex ahead" column leaves
            // out that cost.
            if (!start_platex_ahead(tools.tex.platex, dir, LABEL_DOCUMENT_NAME, DEFAULT_TEX_TIME_LIMIT, started,
                                    reason))
                return 1;
            // As long as a keystroke's debounce gives it to load its format.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ahead.push_back(milliseconds_of([&] {
                step = typeset_with_platex(tools.tex.platex, dir, LABEL_DOCUMENT_NAME, DEFAULT_TEX_TIME_LIMIT, nullptr,
                                           &started);
            }));
            if (!step.ok) return 1;
            dvipdfmx.push_back(milliseconds_of([&] {
                step = convert_with_dvipdfmx(tools.tex.dvipdfmx, tools.tex.kpsewhich, dir, "label.dvi", "label.pdf");
            }));
            if (!step.ok) return 1;
            RunResult rendered;
            // With -singlefile the output is page.pgm, without a page number, the name the crop
            // step opens.
            pgm.push_back(milliseconds_of([&] {
                rendered = run_program({{tools.pdftoppm.string(), "-gray", "-aaVector", "no", "-r", "96", "-singlefile",
                                         "label.pdf", "page"},
                                        dir,
                                        {}});
            }));
            if (!ran(rendered, "pdftoppm")) return 1;
            // Writes page.png beside page.pgm, which the crop still needs. Vector antialiasing is
            // left at its default here, unlike in the PGM run.
            png.push_back(milliseconds_of([&] {
                rendered = run_program({{tools.pdftoppm.string(), "-png", "-gray", "-r", "96", "-singlefile", "label.pdf",
                                         "page"},
                                        dir,
                                        {}});
            }));
            if (!ran(rendered, "pdftoppm")) return 1;
            // Read before the clock starts, so the crop column holds only the work in memory.
            const std::string picture = file_bytes((dir / "page.pgm").string());
            crop.push_back(milliseconds_of([&] {
                GreyImage page;
                PixelBox box;
                if (read_pgm(picture, page)) preview_box(page, PREVIEW_DPI, PREVIEW_DPI, PREVIEW_MARGIN_MM, box);
            }));
        }
        {
            // One Previewer serves all runs of this block, and the braces destroy it before the
            // next one is built. The times are those the previewer reports itself.
            Previewer previewer(tools);
            // Only the first run is preceded by this pause; the others follow one another at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            for (int run = 0; run < runs; ++run) {
                const PreviewResult got = previewer.preview("bench", bytes);
                if (got.state != PreviewState::done) return 1;
                with.push_back(got.milliseconds);
            }
        }
        {
            // Changes a copy, so the next data file again starts from the tools as found.
            PreviewTools plain = tools;
            plain.started_ahead = 0;
            Previewer previewer(plain);
            for (int run = 0; run < runs; ++run) {
                const PreviewResult got = previewer.preview("bench", bytes);
                if (got.state != PreviewState::done) return 1;
                without.push_back(got.milliseconds);
            }
        }
        std::printf("| %s | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.1f | %.0f | %.0f |\n",
                    fs::path(argv[f]).filename().string().c_str(), median(quarn), median(platex), median(ahead),
                    median(dvipdfmx), median(pgm), median(png), median(crop), median(with), median(without));
        // Shows each row as soon as its file is done, even when the output goes to a pipe or file
        // and is buffered.
        std::fflush(stdout);
    }
    return 0;
}
