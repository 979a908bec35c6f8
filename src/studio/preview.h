// quarn-studio's preview: the page of the real print, typeset as quarn-pdf typesets it (quarn's
// document from the data file, then the TeX tools module's one typesetting with its DVI check and
// limits), rendered to a grey picture for the page. Owns which text of a page is typeset (only
// the latest: a run made stale by a newer text for the same page is stopped), how many TeX runs
// go at once, the platex kept started ahead of the next text, and the words and data-file lines
// of what TeX and dvipdfmx said. The typesetting itself is the textools module's; the HTTP side
// is the server's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "textools/textools.h"

// The most TeX runs (previews and sheets together) at once, whatever the number of pages open.
inline constexpr int MAX_TEX_RUNS = 3;
// The preview's resolution: the page at 96 dpi is a label at its size on most screens.
inline constexpr long PREVIEW_DPI = 96;

// A grey picture of the part of the page that holds the labels: one byte a pixel, rows from
// the top, `width` bytes each.
struct PreviewImage {
    std::size_t width = 0;
    std::size_t height = 0;
    long dpi = PREVIEW_DPI;
    long left_px = 0, top_px = 0;   // where the picture lies on the page
    std::string grey;
};

// One thing the user is told of a typesetting, in words, at the data file's line it comes from.
struct PreviewMessage {
    long line = 0;          // the data file's physical line, from 1; 0 when it cannot be told
    bool error = false;     // true: nothing was printed; false: a warning (a glyph not mapped)
    std::string text;       // UTF-8, one or more lines
};

enum class PreviewState {
    done,       // `image` and `pdf` hold the print
    stale,      // a newer text for the same page came first; this one was stopped or never ran
    failed,     // quarn or TeX refused it, or a run was stopped at a limit: `messages` say why
    no_tools,   // a TeX tool or quarn is missing: `messages` say which, as quarn-pdf says it
};

struct PreviewResult {
    PreviewState state = PreviewState::failed;
    PreviewImage image;
    std::string pdf;                         // the PDF's bytes, as quarn-pdf writes them
    std::vector<PreviewMessage> messages;
    double milliseconds = 0;                 // from the call to its return
};

// The programs a preview runs.
struct PreviewTools {
    std::filesystem::path quarn;
    TypesetTools tex;
    std::filesystem::path pdftoppm;
    unsigned time_limit = DEFAULT_TEX_TIME_LIMIT;
    // How many platex processes are kept started ahead, each waiting in its own directory with
    // its format loaded (0: each preview starts its own, as quarn-pdf does).
    int started_ahead = 2;
};

// Finds quarn (beside `own_directory`, else on the PATH) and the TeX tools as quarn-pdf finds
// them. False, with the sentence quarn-pdf says for the first one missing in `missing`.
bool find_preview_tools(const std::filesystem::path& own_directory, PreviewTools& tools, std::string& missing);

class Previewer {
public:
    explicit Previewer(const PreviewTools& tools);
    // Stops every run and the platex started ahead, and removes their directories.
    ~Previewer();
    Previewer(const Previewer&) = delete;
    Previewer& operator=(const Previewer&) = delete;

    // Typesets the Shift-JIS data file `bytes` for the page `channel` (one name per open page)
    // and renders it. A newer call for the same channel makes this one stale: it is stopped if
    // it runs, and returns at once if it waits for a turn. Safe to call from many threads.
    PreviewResult preview(const std::string& channel, const std::string& bytes);

    // Waits for a turn among the MAX_TEX_RUNS runs, for another TeX run (a sheet) of the server.
    class Turn {
    public:
        explicit Turn(Previewer& owner);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
    private:
        Previewer& owner_;
    };

    struct State;

private:
    std::unique_ptr<State> state_;
};
