// The preview: which text of a page is typeset and when, the platex processes started ahead,
// the picture, and the words of what the tools said.

#include "preview.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "convert/convert.h"
#include "platform/files.h"
#include "preview_lines.h"

namespace fs = std::filesystem;

namespace {

// A platex waiting, its format loaded, in a fresh directory of its own for the next text.
struct Spare {
    TemporaryDirectory directory;
    StartedProgram platex;
    bool preamble_loaded = false;  // its format holds the preamble: it is given the document without it
};

// The runs of one page.
struct Channel {
    unsigned long long latest = 0;       // the number of the newest call
    std::atomic<bool>* running = nullptr;  // the stop request of the run that typesets now
};

// The format that holds quarn's preamble, in a directory of the Previewer's own.
const char PREAMBLE_FORMAT_NAME[] = "quarn-preamble";

// The name of the page's render that pdftoppm writes.
const char PAGE_PICTURE_STEM[] = "page";

std::string in_utf8(const std::string& cp932) {
    std::size_t unknown = 0;
    return cp932_to_utf8(cp932, unknown);
}

std::string without_last_line_ends(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

struct Previewer::State {
    PreviewTools tools;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Channel> channels;
    int runs = 0;            // TeX runs going: previews and the server's turns
    bool closing = false;
    std::vector<std::unique_ptr<Spare>> spares;
    std::mutex spares_mutex;  // the spares alone, so that starting one keeps nobody's turn waiting
    // The format with quarn's preamble, made once: empty `format` when it could not be made, and
    // the spares load pLaTeX's own.
    TemporaryDirectory format_directory;
    fs::path format;
    std::string preamble;

    explicit State(const PreviewTools& given) : tools(given) {}

    // Makes the format from the preamble of quarn's document (the same for every data file).
    void make_format();

    // A spare whose platex still waits, or null; starts its replacement.
    std::unique_ptr<Spare> take_spare();
    // Starts spares until there are as many as asked for.
    void fill_spares();
    // The preview of `bytes` in `work` (with `spare`'s platex when there is one).
    PreviewResult typeset(const std::string& bytes, const fs::path& work, Spare* spare,
                          const std::atomic<bool>& stop);
};

std::unique_ptr<Spare> Previewer::State::take_spare() {
    std::unique_ptr<Spare> taken;
    {
        std::lock_guard<std::mutex> hold(spares_mutex);
        // The oldest first: it has had the longest to load its format.
        while (!spares.empty() && !taken) {
            taken = std::move(spares.front());
            spares.erase(spares.begin());
            // One killed while it waited is no use: its directory goes with it.
            if (!is_running(taken->platex)) taken.reset();
        }
    }
    fill_spares();
    return taken;
}

void Previewer::State::fill_spares() {
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(spares_mutex);
            if (static_cast<int>(spares.size()) >= tools.started_ahead) return;
        }
        std::unique_ptr<Spare> spare(new Spare);
        std::string reason;
        if (!spare->directory.create("quarn-studio", reason) ||
            !start_platex_ahead(tools.tex.platex, spare->directory.path(), LABEL_DOCUMENT_NAME, tools.time_limit,
                                spare->platex, reason, format))
            return;  // the preview starts its own platex then, and says why that fails
        spare->preamble_loaded = !format.empty();
        std::lock_guard<std::mutex> hold(spares_mutex);
        // Another call may have filled the place meanwhile: this one then goes.
        if (static_cast<int>(spares.size()) >= tools.started_ahead) return;
        spares.push_back(std::move(spare));
    }
}

void Previewer::State::make_format() {
    if (tools.quarn.empty() || tools.tex.platex.empty()) return;
    std::string reason;
    if (!format_directory.create("quarn-studio", reason)) return;
    // Any data file gives quarn's preamble: an empty one does.
    const LabelDocument made = make_label_document(tools.quarn, std::string(), format_directory.path());
    std::string document;
    if (made.failure != LabelDocumentFailure::none ||
        !read_whole_file(name_from_path(format_directory.path() / LABEL_DOCUMENT_NAME), document, reason))
        return;
    const std::string found = document_preamble(document);
    if (found.empty() || !make_preamble_format(tools.tex.platex, format_directory.path(), PREAMBLE_FORMAT_NAME, found,
                                               tools.time_limit, reason))
        return;
    preamble = found;
    format = format_directory.path() / PREAMBLE_FORMAT_NAME;
}

PreviewResult Previewer::State::typeset(const std::string& bytes, const fs::path& work, Spare* spare,
                                        const std::atomic<bool>& stop) {
    PreviewResult result;
    result.state = PreviewState::failed;
    const LabelDocument made = make_label_document(tools.quarn, bytes, work, &stop);
    if (stop) return result;
    switch (made.failure) {
    case LabelDocumentFailure::none: break;
    case LabelDocumentFailure::data_not_written:
        result.messages.push_back({0, true, "cannot write the data file's copy in the temporary directory: " + made.reason});
        return result;
    case LabelDocumentFailure::quarn_failed: {
        std::string said = made.quarn.outcome == RunOutcome::exited ? in_utf8(made.quarn.output) : made.quarn.reason;
        result.messages.push_back({0, true, "quarn failed on the data file:\n" + without_last_line_ends(said)});
        return result;
    }
    case LabelDocumentFailure::not_renamed:
        result.messages.push_back({0, true, "cannot rename the document in the temporary directory: " + made.reason});
        return result;
    }

    if (spare != nullptr && spare->preamble_loaded) {
        // The platex started ahead has read quarn's preamble already; a document whose preamble
        // is another (never, from quarn) is typeset by a platex of its own instead.
        std::string document, reason;
        if (!read_whole_file(name_from_path(work / LABEL_DOCUMENT_NAME), document, reason) ||
            document_preamble(document) != preamble ||
            !write_whole_file(name_from_path(work / LABEL_DOCUMENT_NAME), without_preamble(document),
                              OutputName::made_up, reason))
            spare = nullptr;
    }
    const TypesetResult typeset = typeset_document(tools.tex, work, LABEL_DOCUMENT_NAME, LABEL_DOCUMENT_PAPERS,
                                                   tools.time_limit, &stop, spare != nullptr ? &spare->platex : nullptr);
    if (stop) return result;
    if (const TexStep* step = typeset.stopped_step()) {
        if (step->refused || step->limit != RunLimit::none) {
            const long line = step->refused ? data_line_with_special(bytes, step->refused_special) : 0;
            result.messages.push_back(
                {line > 0 ? line : 0, true, describe_unsafe_step(*step, "quarn-pdf's --tex-time-limit")});
            return result;
        }
        if (typeset.stopped == TypesetStop::platex) {
            std::string document, reason;
            long line = 0;
            if (read_whole_file(name_from_path(work / LABEL_DOCUMENT_NAME), document, reason))
                line = data_line_of_document_line(bytes, document, document_line_of_error(step->error));
            const std::string said = step->run.outcome == RunOutcome::signalled ? step->run.reason : step->error;
            result.messages.push_back({line, true, "platex failed on the document:\n" +
                                                       without_last_line_ends(in_utf8(said))});
            return result;
        }
        std::string said = "dvipdfmx failed on the document:\n" + without_last_line_ends(step->error);
        if (mentions_missing_font_file(step->run.output))
            said += "\na Japanese font file is missing: bold (gothic) Japanese needs fonts-ipaexfont-gothic, the rest "
                    "fonts-ipaexfont-mincho (Debian packages).";
        result.messages.push_back({0, true, said});
        return result;
    }
    std::set<std::string> told;
    for (const GlyphWarning& warning : typeset.dvipdfmx.glyph_warnings) {
        const std::string text = describe_glyph_warning(warning, true);
        if (!told.insert(text).second) continue;
        result.messages.push_back({warning.character != 0 ? data_line_with_character(bytes, warning.character)
                                                          : data_line_with_unprinted_character(bytes),
                                   false, text});
    }

    // The grey render: PNG's encoding would cost more than the whole render.
    ProgramRun render = {{name_from_path(tools.pdftoppm), "-gray", "-aaVector", "no", "-r",
                          std::to_string(PREVIEW_DPI), "-singlefile", name_from_path(typeset.pdf.filename()),
                          PAGE_PICTURE_STEM},
                         work,
                         scratch_environment(work),
                         tex_tool_limits(tools.time_limit)};
    render.stop = &stop;
    const RunResult rendered = run_program(render);
    if (stop) return result;
    std::string picture, reason;
    GreyImage page;
    if (!succeeded(rendered) ||
        !read_whole_file(name_from_path(work / (std::string(PAGE_PICTURE_STEM) + ".pgm")), picture, reason) ||
        !read_pgm(picture, page)) {
        result.messages.push_back({0, true, "pdftoppm could not render the preview.\n" +
                                                without_last_line_ends(rendered.output + rendered.reason)});
        return result;
    }
    PixelBox box;
    if (!preview_box(page, PREVIEW_DPI, PREVIEW_DPI, PREVIEW_MARGIN_MM, box)) {
        box.width = static_cast<long>(page.width);
        box.height = static_cast<long>(page.height);
    }
    const long page_width = static_cast<long>(page.width), page_height = static_cast<long>(page.height);
    if (box.x + box.width > page_width) box.width = page_width - box.x;
    if (box.y + box.height > page_height) box.height = page_height - box.y;
    result.image.width = static_cast<std::size_t>(box.width);
    result.image.height = static_cast<std::size_t>(box.height);
    result.image.left_px = box.x;
    result.image.top_px = box.y;
    result.image.grey.reserve(result.image.width * result.image.height);
    for (long row = box.y; row < box.y + box.height; ++row) {
        const unsigned char* from = page.pixels.data() + static_cast<std::size_t>(row) * page.width + box.x;
        result.image.grey.append(reinterpret_cast<const char*>(from), result.image.width);
    }
    if (!read_whole_file(name_from_path(typeset.pdf), result.pdf, reason)) {
        result.messages.push_back({0, true, "cannot read the typeset PDF: " + reason});
        return result;
    }
    result.state = PreviewState::done;
    return result;
}

bool find_preview_tools(const fs::path& own_directory, PreviewTools& tools, std::string& missing) {
    return find_quarn_program(own_directory, tools.quarn, missing) &&
           find_typeset_tools(tools.tex, true, tools.pdftoppm, missing);
}

Previewer::Previewer(const PreviewTools& tools) : state_(new State(tools)) {
    // pdffonts's look for fonts left out tells of this system's fonts, not of the text: the
    // page need not wait for it on every keystroke.
    state_->tools.tex.pdffonts.clear();
    if (!state_->tools.tex.platex.empty()) {
        if (state_->tools.started_ahead > 0) state_->make_format();
        state_->fill_spares();
    }
}

Previewer::~Previewer() {
    {
        std::unique_lock<std::mutex> hold(state_->mutex);
        state_->closing = true;
        for (auto& channel : state_->channels)
            if (channel.second.running != nullptr) channel.second.running->store(true);
        state_->changed.notify_all();
        state_->changed.wait(hold, [&] { return state_->runs == 0; });
    }
    std::lock_guard<std::mutex> hold(state_->spares_mutex);
    state_->spares.clear();
}

PreviewResult Previewer::preview(const std::string& channel, const std::string& bytes) {
    const auto started = std::chrono::steady_clock::now();
    const auto finished = [&](PreviewResult result) {
        result.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        return result;
    };
    State& state = *state_;
    PreviewResult result;
    if (state.tools.quarn.empty() || state.tools.tex.platex.empty() || state.tools.tex.dvipdfmx.empty() ||
        state.tools.pdftoppm.empty()) {
        result.state = PreviewState::no_tools;
        const bool windows = is_windows_host();
        std::string missing;
        if (state.tools.quarn.empty()) {
            // The sentence quarn-pdf says for a missing quarn: looked for here as it looks.
            fs::path quarn;
            find_quarn_program(fs::path(), quarn, missing);
        }
        if (missing.empty() && state.tools.tex.platex.empty()) missing = missing_tool_message(TexTool::platex, windows);
        if (missing.empty() && state.tools.tex.dvipdfmx.empty())
            missing = missing_tool_message(TexTool::dvipdfmx, windows);
        if (missing.empty() && state.tools.pdftoppm.empty())
            missing = missing_tool_message(TexTool::pdftoppm, windows);
        result.messages.push_back({0, true, missing});
        return finished(result);
    }

    std::atomic<bool> stop(false);
    Channel* mine = nullptr;
    {
        std::unique_lock<std::mutex> hold(state.mutex);
        Channel& page = state.channels[channel];
        const unsigned long long number = ++page.latest;
        if (page.running != nullptr) page.running->store(true);
        state.changed.notify_all();
        state.changed.wait(hold, [&] {
            return state.closing || page.latest != number || state.runs < MAX_TEX_RUNS;
        });
        if (state.closing || page.latest != number) {
            result.state = PreviewState::stale;
            return finished(result);
        }
        ++state.runs;
        page.running = &stop;
        mine = &page;
    }

    std::unique_ptr<Spare> spare = state.tools.started_ahead > 0 ? state.take_spare() : nullptr;
    TemporaryDirectory own;
    fs::path work;
    std::string reason;
    if (spare) {
        work = spare->directory.path();
    } else if (own.create("quarn-studio", reason)) {
        work = own.path();
    }
    if (work.empty()) {
        result.state = PreviewState::failed;
        result.messages.push_back({0, true, "cannot create a temporary directory: " + reason});
    } else {
        result = state.typeset(bytes, work, spare.get(), stop);
    }
    // Its platex and directory go now, before the turn is given back.
    spare.reset();
    own.remove();

    {
        std::lock_guard<std::mutex> hold(state.mutex);
        --state.runs;
        if (mine->running == &stop) mine->running = nullptr;
        state.changed.notify_all();
    }
    if (stop) {
        result = PreviewResult();
        result.state = PreviewState::stale;
    }
    return finished(result);
}

Previewer::Turn::Turn(Previewer& owner) : owner_(owner) {
    State& state = *owner_.state_;
    std::unique_lock<std::mutex> hold(state.mutex);
    state.changed.wait(hold, [&] { return state.runs < MAX_TEX_RUNS; });
    ++state.runs;
}

Previewer::Turn::~Turn() {
    State& state = *owner_.state_;
    std::lock_guard<std::mutex> hold(state.mutex);
    --state.runs;
    state.changed.notify_all();
}
