// The preview on the real TeX tools: the print is quarn-pdf's, the picture follows the text, a
// page's stale run is stopped, a TeX killed from outside or a document that loops does not stop
// the next preview, and nothing is left behind. Skipped where platex is missing (a failure with
// QUARN_REQUIRE_TYPESET set).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "studio/preview.h"

namespace fs = std::filesystem;

// The state by its name in a failure.
void PrintTo(PreviewState state, std::ostream* out) {
    static const char* const NAMES[] = {"done", "stale", "failed", "no_tools"};
    *out << NAMES[static_cast<int>(state)];
}

namespace {

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The processes whose parent is this one.
std::vector<pid_t> child_processes() {
    std::vector<pid_t> children;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = file_bytes(it->path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        if (parent == getpid()) children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Our child processes that run in a directory holding `file` (a platex given its document).
std::vector<pid_t> children_beside(const std::string& file) {
    std::vector<pid_t> found;
    for (pid_t child : child_processes()) {
        std::error_code error;
        const fs::path directory = fs::read_symlink("/proc/" + std::to_string(child) + "/cwd", error);
        if (!error && fs::exists(directory / file, error)) found.push_back(child);
    }
    return found;
}

std::size_t entries_in(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

// A short complete tape; `track` is side A's first track.
std::string tape_with_track(const std::string& track) {
    return "*T\r\nPreview Test\r\n*D\r\n2026.12.20\r\n*A\r\n" + track + "\r\nSecond Song\r\n*\r\n*B\r\nThird Song\r\n*\r\n";
}

// A title whose TeX never ends.
const std::string LOOPING_TAPE = tape_with_track("\\loop\\iftrue\\repeat");

class PreviewTypeset : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Every temporary directory of the suite in a fresh folder of its own, to count.
        char pattern[] = "/tmp/quarn-preview-test.XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder_ = made;
        setenv("TMPDIR", made, 1);
        setenv("QUARN", QUARN_PROGRAM, 1);
        // dvipdfmx's dates, and the ID it makes from them, from this time rather than the clock:
        // two typesettings of one document are then the same bytes. TeX's own time too, which
        // stamps the DVI file to the minute (and dvipdfmx carries the stamp into the PDF): a
        // platex started ahead starts earlier than quarn-pdf's, often in another minute.
        setenv("SOURCE_DATE_EPOCH", "1766188800", 1);
        setenv("FORCE_SOURCE_DATE", "1", 1);
    }
    static void TearDownTestSuite() {
        std::error_code error;
        fs::remove_all(folder_, error);
    }
    void SetUp() override {
        std::string missing;
        if (!find_preview_tools(fs::path(), tools_, missing)) {
            if (std::getenv("QUARN_REQUIRE_TYPESET") != nullptr) FAIL() << missing;
            GTEST_SKIP() << missing;
        }
    }
    void TearDown() override {
        // Whatever a test did, it leaves no process and no directory once its previewer is gone.
        if (IsSkipped()) return;
        EXPECT_EQ(child_processes().size(), 0u);
        EXPECT_EQ(entries_in(folder_), 0u);
    }
    static fs::path folder_;
    PreviewTools tools_;
};

fs::path PreviewTypeset::folder_;

TEST_F(PreviewTypeset, PrintsWhatQuarnPdfPrints) {
    std::vector<fs::path> examples;
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".DAT") examples.push_back(entry.path());
    ASSERT_FALSE(examples.empty());
    const fs::path work = fs::path(BINARY_DIR) / "preview-vs-quarn-pdf";
    fs::remove_all(work);
    fs::create_directories(work);
    Previewer previewer(tools_);
    for (const fs::path& example : examples) {
        SCOPED_TRACE(example.filename().string());
        const PreviewResult got = previewer.preview("page", file_bytes(example));
        ASSERT_EQ(got.state, PreviewState::done);
        const fs::path copy = work / example.filename();
        fs::copy_file(example, copy, fs::copy_options::overwrite_existing);
        const std::string command = std::string("'") + QUARN_PDF_PROGRAM + "' '" + copy.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string want = file_bytes(fs::path(copy).replace_extension(".pdf"));
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(got.pdf == want) << "the preview's PDF is not quarn-pdf's";
    }
    fs::remove_all(work);
}

TEST_F(PreviewTypeset, ThePictureFollowsATrackText) {
    Previewer previewer(tools_);
    const PreviewResult first = previewer.preview("page", tape_with_track("Highway Star"));
    const PreviewResult again = previewer.preview("page", tape_with_track("Highway Star"));
    const PreviewResult changed = previewer.preview("page", tape_with_track("Highway Stars And Moons"));
    ASSERT_EQ(first.state, PreviewState::done);
    ASSERT_EQ(again.state, PreviewState::done);
    ASSERT_EQ(changed.state, PreviewState::done);
    ASSERT_GT(first.image.width, 100u);
    ASSERT_GT(first.image.height, 100u);
    EXPECT_EQ(first.image.grey.size(), first.image.width * first.image.height);
    EXPECT_EQ(first.image.dpi, PREVIEW_DPI);
    // The same text gives the same pixels; another track text other ones.
    EXPECT_TRUE(again.image.grey == first.image.grey);
    EXPECT_FALSE(changed.image.grey == first.image.grey);
}

TEST_F(PreviewTypeset, ANewerTextMakesTheRunningOneStale) {
    Previewer previewer(tools_);
    auto looping = std::async(std::launch::async, [&] { return previewer.preview("page", LOOPING_TAPE); });
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const auto asked = std::chrono::steady_clock::now();
    const PreviewResult newer = previewer.preview("page", tape_with_track("Highway Star"));
    const PreviewResult older = looping.get();
    const double stopped_after =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_EQ(older.state, PreviewState::stale);
    EXPECT_TRUE(older.pdf.empty());
    EXPECT_EQ(newer.state, PreviewState::done);
    EXPECT_LT(stopped_after, 2.0);
    // Another page's run is not stopped by this one's.
    auto other = std::async(std::launch::async, [&] { return previewer.preview("other", tape_with_track("A")); });
    const PreviewResult mine = previewer.preview("page", tape_with_track("B"));
    EXPECT_EQ(other.get().state, PreviewState::done);
    EXPECT_EQ(mine.state, PreviewState::done);
}

TEST_F(PreviewTypeset, AWaitingCallMadeStaleReturnsAtOnce) {
    Previewer previewer(tools_);
    std::vector<std::unique_ptr<Previewer::Turn>> turns;
    for (int i = 0; i < MAX_TEX_RUNS; ++i) turns.emplace_back(new Previewer::Turn(previewer));
    auto waiting = std::async(std::launch::async, [&] { return previewer.preview("page", tape_with_track("A")); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
        << "ran with every turn taken";
    auto newer = std::async(std::launch::async, [&] { return previewer.preview("page", tape_with_track("B")); });
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(waiting.get().state, PreviewState::stale);
    turns.pop_back();
    EXPECT_EQ(newer.get().state, PreviewState::done);
}

TEST_F(PreviewTypeset, AKilledTexFailsAndTheNextPreviewWorks) {
    Previewer previewer(tools_);
    auto looping = std::async(std::launch::async, [&] { return previewer.preview("page", LOOPING_TAPE); });
    std::vector<pid_t> running;
    for (int tries = 0; tries < 100 && running.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        running = children_beside("label.tex");
    }
    ASSERT_EQ(running.size(), 1u);
    kill(running[0], SIGKILL);
    const PreviewResult killed = looping.get();
    EXPECT_EQ(killed.state, PreviewState::failed);
    ASSERT_EQ(killed.messages.size(), 1u);
    EXPECT_EQ(killed.messages[0].text, "platex failed on the document:\nkilled by signal 9");
    // The platex processes waiting ahead killed too: the next preview starts afresh.
    for (pid_t child : child_processes()) kill(child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(previewer.preview("page", tape_with_track("Highway Star")).state, PreviewState::done);
    EXPECT_EQ(previewer.preview("page", tape_with_track("Highway Star")).state, PreviewState::done);
}

TEST_F(PreviewTypeset, TellsWhatStoppedTheRunAtTheDataFilesLine) {
    struct Case {
        std::string tape;
        unsigned time_limit;
        PreviewMessage want;
        const char* shows;
    };
    const Case cases[] = {
        {tape_with_track("Good \\nosuchcommand Song"), 60,
         {6, true, "platex failed on the document:\n! Undefined control sequence.\n"},
         "a TeX error in a track, at its line"},
        {"*T\r\n\\nosuchcommand Title\r\n", 60,
         {2, true, "platex failed on the document:\n! Undefined control sequence.\n"},
         "a TeX error in the title"},
        {tape_with_track("Song \\special{pdf:exec (x)}"), 60,
         {6, true,
          "the document asks dvipdfmx for the TeX special \"pdf:exec (x)\", which quarn's documents never write: with "
          "such a special dvipdfmx could read other files, run programs or put actions into the PDF; nothing written. "
          "Take the TeX command out of the data file."},
         "a special refused"},
        {LOOPING_TAPE, 1,
         {0, true,
          "platex was stopped: it ran longer than 1 s, its time limit; nothing written: if it is meant to take so "
          "long, give it more with quarn-pdf's --tex-time-limit SECONDS"},
         "a run stopped at its time limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        PreviewTools tools = tools_;
        tools.time_limit = c.time_limit;
        Previewer previewer(tools);
        const PreviewResult got = previewer.preview("page", c.tape);
        EXPECT_EQ(got.state, PreviewState::failed);
        ASSERT_EQ(got.messages.size(), 1u);
        EXPECT_EQ(got.messages[0].line, c.want.line);
        EXPECT_EQ(got.messages[0].error, c.want.error);
        // A TeX error goes on with its context, which is TeX's own to word.
        EXPECT_EQ(got.messages[0].text.substr(0, c.want.text.size()), c.want.text);
        if (c.want.text.back() != '\n') {
            EXPECT_EQ(got.messages[0].text, c.want.text);
        }
    }
}

TEST_F(PreviewTypeset, ABurstOfEditsFromFourPagesEndsInEachOnesLatest) {
    constexpr int PAGES = 4, EDITS = 50;
    Previewer previewer(tools_);
    std::vector<std::future<std::vector<PreviewResult>>> pages;
    for (int page = 0; page < PAGES; ++page)
        pages.push_back(std::async(std::launch::async, [&, page] {
            // One typist a page: each edit waits for its answer or for the next keystroke.
            std::vector<std::future<PreviewResult>> edits;
            for (int edit = 0; edit < EDITS; ++edit) {
                const std::string text = tape_with_track("Track " + std::to_string(edit));
                edits.push_back(std::async(std::launch::async, [&previewer, page, text] {
                    return previewer.preview("page " + std::to_string(page), text);
                }));
                std::this_thread::sleep_for(std::chrono::milliseconds(edit % 7 == 0 ? 300 : 20));
            }
            std::vector<PreviewResult> results;
            for (auto& edit : edits) results.push_back(edit.get());
            return results;
        }));
    for (auto& page : pages) {
        const std::vector<PreviewResult> results = page.get();
        for (const PreviewResult& result : results)
            EXPECT_TRUE(result.state == PreviewState::done || result.state == PreviewState::stale);
        EXPECT_EQ(results.back().state, PreviewState::done) << "a page's last text was not typeset";
    }
}

TEST_F(PreviewTypeset, WarnsOfAGlyphAtTheLineOfItsText) {
    Previewer previewer(tools_);
    // ≒ as NEC's row 13 has it (0x87 0x90): a glyph that dvipdfmx maps to no character, and
    // does not name.
    const PreviewResult got = previewer.preview(
        "page", "*T\r\nGlyphs\r\n*\r\n*A\r\nOne\r\nTwo \x87\x90\r\n*\r\n*B\r\nX\r\n*\r\n");
    ASSERT_EQ(got.state, PreviewState::done);
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0].line, 6);
    EXPECT_FALSE(got.messages[0].error);
    EXPECT_EQ(got.messages[0].text,
              "dvipdfmx found no character code for a glyph (\"dvipdfmx:warning: No character mapping available.\"): "
              "it may print as a box and is missing from the PDF's text");
}

TEST_F(PreviewTypeset, WithoutPlatexStartedAheadTheSamePrint) {
    PreviewTools plain = tools_;
    plain.started_ahead = 0;
    Previewer ahead(tools_), alone(plain);
    const std::string tape = file_bytes(fs::path(SOURCE_DIR) / "examples" / "TAPE.DAT");
    const PreviewResult one = ahead.preview("page", tape);
    const PreviewResult two = alone.preview("page", tape);
    ASSERT_EQ(one.state, PreviewState::done);
    ASSERT_EQ(two.state, PreviewState::done);
    EXPECT_TRUE(one.pdf == two.pdf);
    EXPECT_TRUE(one.image.grey == two.image.grey);
}

}  // namespace
