/*
 * Checks how program runs are prepared, started, limited and cleaned up. Some tests start nothing:
 * they quote Windows arguments and read them back with a parser of their own, list candidate paths
 * and word the limits. Those on the RunProgram fixture start real programs, mostly small sh
 * scripts, through run_program, or through start_program followed by finish_program where the
 * program has to wait for its input. Work folders come from TemporaryDirectory, which is tested
 * here as well. Several tests depend on real time, so the sleeps and limits within one test belong
 * together and have to be changed together.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "textools/textools.h"

namespace fs = std::filesystem;

namespace {

// The Microsoft C runtime's reading of the arguments after the program's name, as its
// documentation states it: blanks and tabs part arguments outside quotes; 2n backslashes and a
// quote give n backslashes and open or close the quotes; 2n+1 backslashes and a quote give n
// backslashes and a literal quote; other backslashes stand for themselves.
std::vector<std::string> parse_windows_arguments(const std::string& line) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        // Blanks at the end of the line would otherwise add an empty argument that nobody wrote.
        if (at >= line.size()) break;
        std::string argument;
        // Quotes open and close within an argument without ending it, so a"b c"d is the one
        // argument ab cd.
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
            // What a run of backslashes means depends on the character after it, so the whole run
            // is counted before anything is written.
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == '"') {
                // Three backslashes and a quote give 3 / 2 = 1 backslash, and the odd one left
                // over makes the quote literal. With two, one backslash is written and the quote
                // opens or closes the quoting.
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) argument += '"';
                else quoted = !quoted;
                ++at;
            } else {
                argument.append(backslashes, '\\');
                if (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) argument += line[at++];
            }
        }
        // Pushed even when it holds no text: a pair of quotes enters the loop above, adds nothing,
        // and still counts as an argument.
        arguments.push_back(argument);
    }
    return arguments;
}

TEST(QuoteWindowsArgument, FollowsTheRuntimesRules) {
    struct Case {
        const char* argument;
        const char* want;
        const char* shows;
    };
    const Case cases[] = {
        {"plain", "plain", "nothing to quote"},
        {"", "\"\"", "an empty argument is a pair of quotes"},
        {"a b", "\"a b\"", "a blank"},
        {"a\tb", "\"a\tb\"", "a tab"},
        {"a\nb", "\"a\nb\"", "a line end"},
        {"a\"b", "\"a\\\"b\"", "a quote gets a backslash"},
        {"\"", "\"\\\"\"", "a lone quote"},
        {"a\\b", "a\\b", "a backslash with no quote after it stays as it is"},
        {"a\\\\b", "a\\\\b", "two backslashes with no quote after them"},
        {"a\\\"b", "\"a\\\\\\\"b\"", "one backslash before a quote becomes three"},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\"", "two backslashes before a quote become five"},
        {"a b\\", "\"a b\\\\\"", "a trailing backslash is doubled before the closing quote"},
        {"a b\\\\", "\"a b\\\\\\\\\"", "two trailing backslashes become four"},
        {"a\\", "a\\", "a trailing backslash with no quotes around stays single"},
        {"C:\\Program Files\\x.tex", "\"C:\\Program Files\\x.tex\"", "a Windows path with a blank"},
        {"\\\\server\\share\\", "\\\\server\\share\\", "a UNC path, not quoted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::string quoted = quote_windows_argument(c.argument);
        // The exact text is compared besides the reading back, since different quotings can be
        // read as the same argument.
        EXPECT_EQ(quoted, c.want);
        // And the runtime reads it back as the one argument it was.
        EXPECT_EQ(parse_windows_arguments("x " + quoted), (std::vector<std::string>{"x", c.argument}));
    }
}

// The backslashes in a program's path stand single even between quotes, because none of them comes
// right before a quote.
TEST(WindowsCommandLine, QuotesTheProgramWithoutEscapes) {
    EXPECT_EQ(windows_command_line({"C:\\texlive\\2024\\bin\\windows\\platex.exe", "-kanji=sjis", "a b.tex"}),
              "C:\\texlive\\2024\\bin\\windows\\platex.exe -kanji=sjis \"a b.tex\"");
    EXPECT_EQ(windows_command_line({"C:\\Program Files\\quarn\\quarn-convert.exe", "", "x\\"}),
              "\"C:\\Program Files\\quarn\\quarn-convert.exe\" \"\" x\\");
    EXPECT_EQ(windows_command_line({"C:\\tex\\bin\\"}), "C:\\tex\\bin\\");
}

TEST(ProgramCandidates, TriesEachFolderOfThePathInOrder) {
    struct Case {
        const char* name;
        const char* path_list;
        bool windows;
        // An empty file name means that the folder field holds the whole path to compare.
        std::vector<std::pair<std::string, std::string>> want;  // folder, file name
        const char* shows;
    };
    // In "/a::/b:" there are four entries: the one between the two colons and the one after the
    // last colon are empty, and each gives "." in its own place in the order.
    const Case cases[] = {
        {"platex", "/usr/bin:/opt/tex", false, {{"/usr/bin", "platex"}, {"/opt/tex", "platex"}}, "two folders"},
        {"platex", "/a::/b:", false, {{"/a", "platex"}, {".", "platex"}, {"/b", "platex"}, {".", "platex"}},
         "empty entries stand for the current directory"},
        {"bin/quarn", "/usr/bin", false, {{"bin", "quarn"}}, "a name with a folder is taken as it is"},
        {"", "/usr/bin", false, {}, "no name, no candidates"},
        {"platex", "C:\\bin;\"D:\\tex live\\bin\"", true,
         {{"C:\\bin", "platex.exe"}, {"D:\\tex live\\bin", "platex.exe"}},
         "on Windows: semicolons, quoted folders, .exe"},
        {"platex.EXE", "C:\\bin", true, {{"C:\\bin", "platex.EXE"}}, "a name that has .exe keeps it"},
        {"C:\\quarn\\quarn", "", true, {{"C:\\quarn\\quarn", ""}, {"C:\\quarn\\quarn.exe", ""}},
         "a Windows path is tried as it is and with .exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::vector<fs::path> got = program_candidates(c.name, c.path_list, c.windows);
        // The loop below indexes c.want by the size of got, so a difference in size must end the
        // test here.
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // On a POSIX host a backslash is an ordinary character of a file name, so
            // parent_path() would not split C:\quarn\quarn. Such a path is compared whole.
            if (c.want[i].second.empty()) {
                EXPECT_EQ(got[i].string(), c.want[i].first);
            } else {
                EXPECT_EQ(got[i].parent_path().string(), c.want[i].first);
                EXPECT_EQ(got[i].filename().string(), c.want[i].second);
            }
        }
    }
}

TEST(TemporaryDirectory, IsPrivateAndGoesAwayWithItsContents) {
    // Declared outside the block so that the path is still known after the directory object has
    // been destroyed.
    fs::path kept;
    {
        TemporaryDirectory work;
        std::string reason;
        ASSERT_TRUE(work.create("quarn-test", reason)) << reason;
        kept = work.path();
        EXPECT_EQ(kept.filename().string().substr(0, 11), "quarn-test.");
        // The prefix with its dot has 11 characters, which leaves 6 that make the name unique: 11
        // + 6 = 17.
        EXPECT_EQ(kept.filename().string().size(), 17u);
        EXPECT_TRUE(fs::is_directory(kept));
        EXPECT_TRUE(fs::is_empty(kept));
        if (!is_windows_host()) {
            // Mode 0700: the owner may do everything, the group and others nothing.
            EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_all);
        }
        // A folder with a file in it makes the removal at the end of the block a recursive one;
        // removing an empty directory would not be enough.
        fs::create_directory(kept / "sub");
        std::ofstream(kept / "sub" / "label.tex") << "x";
        // Made with the same prefix while the first still exists, so the two names have to differ.
        TemporaryDirectory other;
        ASSERT_TRUE(other.create("quarn-test", reason)) << reason;
        EXPECT_NE(other.path(), kept);
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(TexLiveWindowsFolders, NewestYearFirst) {
    TemporaryDirectory root;
    std::string reason;
    ASSERT_TRUE(root.create("quarn-test", reason)) << reason;
    // Two of these must be left out: texmf-local has a bin/windows but is no year, and 2025 is the
    // newest year but has no bin folder.
    for (const char* folder : {"2022/bin/win32", "2023/bin/windows", "2024/bin/windows", "2024/bin/win64",
                               "texmf-local/bin/windows", "2025/tlpkg"})
        fs::create_directories(root.path() / folder);
    // Within 2024, windows comes before win64. Sorting by name would turn them round, since '6'
    // sorts before 'd', so the order of the folder names matters as well as that of the years.
    const std::vector<fs::path> want = {root.path() / "2024" / "bin" / "windows",
                                        root.path() / "2024" / "bin" / "win64",
                                        root.path() / "2023" / "bin" / "windows",
                                        root.path() / "2022" / "bin" / "win32"};
    EXPECT_EQ(tex_live_windows_folders(root.path()), want);
    // A root that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(tex_live_windows_folders(root.path() / "none").empty());
}

// The rest runs real programs, so POSIX ones.
class RunProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's body from running, so the tests on this fixture need no
        // check of their own.
        if (is_windows_host()) GTEST_SKIP() << "runs POSIX programs";
    }
};

TEST_F(RunProgram, PassesEveryArgumentAsItIsWithoutAShell) {
    // printf uses its format again for each argument left, so every argument shows up in its own
    // brackets, the empty one as []. A shell on the way would have replaced $HOME and * and ended
    // the command at the semicolon.
    const RunResult got = run_program({{"printf", "[%s]", "a b", "\"q\"", "$HOME", "*", "x;y", ""}, {}, {}});
    EXPECT_EQ(got.outcome, RunOutcome::exited);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.output, "[a b][\"q\"][$HOME][*][x;y][]");
}

TEST_F(RunProgram, ReportsTheExitStatusAndBothOutputs) {
    const RunResult got = run_program({{"sh", "-c", "echo out; echo err >&2; echo more; exit 3"}, {}, {}});
    EXPECT_EQ(got.outcome, RunOutcome::exited);
    EXPECT_EQ(got.status, 3);
    // The three lines come in the order they were written, although the middle one went to
    // standard error: both outputs end up in one text, in sequence.
    EXPECT_EQ(got.output, "out\nerr\nmore\n");
    // Having exited is not enough to succeed; the status counts too.
    EXPECT_FALSE(succeeded(got));
}

TEST_F(RunProgram, RunsInItsDirectoryWithItsEnvironment) {
    TemporaryDirectory work;
    std::string reason;
    // The blanks and quotes in the prefix would break the run if the directory were pasted into a
    // shell command.
    ASSERT_TRUE(work.create("quarn test 'dir'", reason)) << reason;
    ::setenv("QUARN_TEST_REPLACED", "old", 1);
    ::setenv("QUARN_TEST_KEPT", "kept", 1);
    // The three variables cover the three cases: one of ours that the run replaces, one of ours
    // that it leaves alone, and one that only the run sets.
    const RunResult got = run_program(
        {{"sh", "-c", "pwd; echo \"$QUARN_TEST_REPLACED $QUARN_TEST_KEPT $QUARN_TEST_NEW\""},
         work.path(),
         {{"QUARN_TEST_REPLACED", "new value"}, {"QUARN_TEST_NEW", "added"}}});
    EXPECT_EQ(got.outcome, RunOutcome::exited);
    // The temporary folder may be reached through a symbolic link, so the path is resolved before
    // it is compared with what pwd prints.
    EXPECT_EQ(got.output, fs::canonical(work.path()).string() + "\nnew value kept added\n");
}

TEST_F(RunProgram, GivesTheNullDeviceAsInput) {
    // Without arguments cat copies its input until the end. Had it been given our own input, it
    // could wait there for ever.
    const RunResult got = run_program({{"cat"}, {}, {}});
    EXPECT_TRUE(succeeded(got));
    EXPECT_EQ(got.output, "");
}

TEST_F(RunProgram, SaysWhenAProgramCannotStartOrIsKilled) {
    const RunResult missing = run_program({{"quarn-no-such-program"}, {}, {}});
    EXPECT_EQ(missing.outcome, RunOutcome::not_started);
    EXPECT_EQ(missing.reason, "quarn-no-such-program: program not found");
    // The program itself exists here, so the reason can only be the directory, and the message has
    // to name that.
    const RunResult nowhere = run_program({{"true"}, "/nonexistent/quarn-dir", {}});
    EXPECT_EQ(nowhere.outcome, RunOutcome::not_started);
    EXPECT_EQ(nowhere.reason, "/nonexistent/quarn-dir: no such directory");
    const RunResult killed = run_program({{"sh", "-c", "kill -TERM $$"}, {}, {}});
    EXPECT_EQ(killed.outcome, RunOutcome::signalled);
    // For a signalled run the status holds the signal's number; SIGTERM is 15.
    EXPECT_EQ(killed.status, 15);
}

TEST_F(RunProgram, StopsARunPastALimitWithAllItStarted) {
    TemporaryDirectory work;
    std::string reason;
    ASSERT_TRUE(work.create("quarn-test", reason)) << reason;
    // Made only by a background process that outlives its shell, so its absence shows that the
    // whole group of processes was stopped.
    const fs::path mark = work.path() / "grandchild-ran-on";
    struct Case {
        const char* script;
        ProcessLimits limits;
        RunLimit want;
        const char* shows;
    };
    ProcessLimits time;
    time.time_seconds = 1;
    ProcessLimits output;
    output.output_bytes = 1 << 20;
    ProcessLimits file;
    file.file_bytes = 1 << 20;
    // A second bound: if the file limit did not work, the run would still end after 20 s, and the
    // comparison of the limits would fail instead of the test hanging.
    file.time_seconds = 20;
    // The background part needs 3 s against a limit of 1 s, and the shell itself waits 30 s. The
    // string has to live as long as the cases, which keep only a pointer to its characters.
    const std::string grandchild = "(sleep 3; touch '" + mark.string() + "') & sleep 30";
    // The third case shows that the end of the output is not taken for the end of the program: it
    // closes both streams at once and has to be stopped by its time all the same.
    const Case cases[] = {
        {"while :; do :; done", time, RunLimit::time, "a loop that never ends"},
        {grandchild.c_str(), time, RunLimit::time, "a program that waits, and one it started in the background"},
        {"exec 1>&-; exec 2>&-; sleep 30", time, RunLimit::time, "one that closed its output and waits"},
        {"yes AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", output, RunLimit::output, "one that prints for ever"},
        {"exec yes > flood.log", file, RunLimit::file_size, "one that writes a log for ever"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const auto start = std::chrono::steady_clock::now();
        const RunResult got = run_program({{"sh", "-c", c.script}, work.path(), {}, c.limits});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(got.outcome, RunOutcome::over_limit);
        EXPECT_EQ(got.limit, c.want);
        // Wide enough for a slow machine, yet far below the 30 s that the sleeping scripts would
        // take if left alone.
        EXPECT_LT(seconds, 10.0);
        if (c.want == RunLimit::output) {
            // The output is cut at the limit exactly, 1 << 20 = 1048576 bytes, however much more
            // had been printed by then.
            EXPECT_EQ(got.output.size(), c.limits.output_bytes);
        }
    }
    // flood.log lies in the work folder because each case runs there.
    EXPECT_LE(fs::file_size(work.path() / "flood.log"), std::uintmax_t{1} << 20);
    // The background program of the second case would have made its mark by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_FALSE(fs::exists(mark));
    // Within the limits, a run is as it was.
    const RunResult fine = run_program({{"sh", "-c", "echo done"}, {}, {}, time});
    EXPECT_EQ(fine.outcome, RunOutcome::exited);
    EXPECT_EQ(fine.output, "done\n");
}

TEST_F(RunProgram, SetsTheMemoryLimitBeforeTheProgramRuns) {
    ProcessLimits memory;
    memory.memory_bytes = 64ULL << 20;
    const RunResult got = run_program({{"sh", "-c", "ulimit -v"}, {}, {}, memory});
    EXPECT_TRUE(succeeded(got));
    // ulimit -v counts in units of 1024 bytes: 64 * 1048576 / 1024 = 65536. The shell reports its
    // own limit, so it must already be in force when the shell starts.
    EXPECT_EQ(got.output, "65536\n");
}

TEST(DescribeLimit, NamesTheLimitAndItsValue) {
    ProcessLimits limits;
    limits.time_seconds = 60;
    // The shifts by 20 are what the messages turn back into MB: 256 << 20 bytes is printed as 256
    // MB.
    limits.file_bytes = 256ULL << 20;
    limits.output_bytes = std::size_t{8} << 20;
    EXPECT_EQ(describe_limit(RunLimit::time, limits), "it ran longer than 60 s, its time limit");
    EXPECT_EQ(describe_limit(RunLimit::file_size, limits), "it wrote a file larger than 256 MB, its file size limit");
    EXPECT_EQ(describe_limit(RunLimit::output, limits), "it printed more than 8 MB, its output limit");
}

TEST_F(RunProgram, FindsProgramsOnThePathOnly) {
    const fs::path sh = find_program("sh");
    EXPECT_TRUE(sh.is_absolute());
    EXPECT_EQ(sh.filename(), "sh");
    EXPECT_TRUE(find_program("quarn-no-such-program").empty());
    TemporaryDirectory work;
    std::string reason;
    ASSERT_TRUE(work.create("quarn-test", reason)) << reason;
    const fs::path plain = work.path() / "not-executable";
    std::ofstream(plain) << "#!/bin/sh\n";
    // A name with a folder in it is not looked up on the path, but it still has to be an
    // executable file.
    EXPECT_TRUE(find_program(plain.string()).empty());
    fs::permissions(plain, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(find_program(plain.string()), plain);
    // A directory has execute permission too, so the permission bits alone do not make a program.
    EXPECT_TRUE(find_program(work.path().string()).empty());
}

}  // namespace

TEST_F(RunProgram, StopsARunOnItsOwnRequestWithAllItStarted) {
    TemporaryDirectory work;
    std::string reason;
    ASSERT_TRUE(work.create("quarn-test", reason)) << reason;
    const fs::path mark = work.path() / "grandchild-ran-on";
    std::atomic<bool> stop(false);
    // The background part would make its mark after 2 s and the shell waits 30 s, so a run that
    // ends within 1 s was stopped.
    ProgramRun run({"sh", "-c", "(sleep 2; touch '" + mark.string() + "') & sleep 30"}, work.path(), {});
    // The run holds a pointer to the flag, which therefore has to outlive the run; the thread
    // below changes it while run_program is waiting.
    run.stop = &stop;
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const RunResult got = run_program(run);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Joined before the checks, so that the thread is finished before the flag it writes to goes
    // away.
    asker.join();
    EXPECT_EQ(got.outcome, RunOutcome::interrupted);
    EXPECT_LT(seconds, 1.0);
    // A run asked to stop before it starts does not start.
    const RunResult never = run_program(run);
    EXPECT_EQ(never.outcome, RunOutcome::interrupted);
    // 2.5 s is longer than the 2 s of the background part, so a process left over from either run
    // would have made its mark by the end of this wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(fs::exists(mark));
    // Another run's request is not this one's.
    std::atomic<bool> other(false);
    // The first flag is still set at this point, so success shows that a run looks at the flag it
    // was given and at no other.
    run.arguments = {"sh", "-c", "echo done"};
    run.stop = &other;
    EXPECT_TRUE(succeeded(run_program(run)));
}

TEST_F(RunProgram, StartsAProgramAheadOfItsInput) {
    TemporaryDirectory work;
    std::string reason;
    ASSERT_TRUE(work.create("quarn-test", reason)) << reason;
    ProcessLimits limits;
    // The program waits 1.5 s for its input and then sleeps 0.5 s. Counted from its start that is
    // 2 s and over the limit; counted from its input it is within 1 s.
    limits.time_seconds = 1;
    // What it prints before its input comes is kept; its time counts from its input on.
    const ProgramRun run({"sh", "-c", "echo ready; read name; echo \"got $name\"; sleep 0.5; pwd"}, work.path(), {},
                         limits);
    StartedProgram started;
    ASSERT_TRUE(start_program(run, started, reason)) << reason;
    EXPECT_TRUE(is_running(started));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Still alive after more time than its limit allows, since the limit does not apply yet.
    EXPECT_TRUE(is_running(started));
    const RunResult got = finish_program(started, "label.tex\n", nullptr);
    EXPECT_EQ(got.outcome, RunOutcome::exited);
    // "ready" was printed before finish_program was called, so the output of the waiting time has
    // to be collected as well.
    EXPECT_EQ(got.output, "ready\ngot label.tex\n" + fs::canonical(work.path()).string() + "\n");
    EXPECT_FALSE(is_running(started));
    // Past its limit once it has its input.
    StartedProgram looping;
    ASSERT_TRUE(start_program({{"sh", "-c", "read name; while :; do :; done"}, {}, {}, limits}, looping, reason));
    const RunResult over = finish_program(looping, "x\n", nullptr);
    EXPECT_EQ(over.outcome, RunOutcome::over_limit);
    EXPECT_EQ(over.limit, RunLimit::time);
    // Stopped on its request.
    std::atomic<bool> stop(true);
    StartedProgram asked;
    ASSERT_TRUE(start_program({{"sh", "-c", "read name; sleep 30"}, {}, {}}, asked, reason));
    EXPECT_EQ(finish_program(asked, "x\n", &stop).outcome, RunOutcome::interrupted);
    StartedProgram none;
    // A program that cannot be found is reported when it is started, not first when it is
    // finished.
    EXPECT_FALSE(start_program({{"quarn-no-such-program"}, {}, {}}, none, reason));
    EXPECT_EQ(reason, "quarn-no-such-program: program not found");
}

// True when the process `pid` runs: it is there and not a zombie that its parent (the system,
// for one whose parent was stopped with it) has yet to reap.
bool process_lives(long pid) {
    // For a process that is gone there is no such file: the text stays empty, no parenthesis is
    // found, and the answer is false.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process's name stands in parentheses and may contain one itself, so the last one is
    // sought. The state letter comes two places on: in "123 (sh) Z 1" the parenthesis is at 7 and
    // the Z at 9.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST_F(RunProgram, AProgramStartedAheadGoesWithItsOwner) {
    TemporaryDirectory work;
    std::string reason;
    ASSERT_TRUE(work.create("quarn-test", reason)) << reason;
    const fs::path pids = work.path() / "pids";
    {
        // Never finished: leaving the block destroys it, and that alone has to stop the shell and
        // the sleep it started in the background.
        StartedProgram started;
        ASSERT_TRUE(start_program({{"sh", "-c", "sleep 30 & echo $$ $! > pids; read name"}, work.path(), {}}, started,
                                  reason));
        // Waits at most 100 * 10 ms = 1 s for the shell to write its numbers, and goes on as soon
        // as the file is there.
        for (int tries = 0; tries < 100 && !fs::exists(pids); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(pids);
    long shell = 0, background = 0;
    in >> shell >> background;
    // A number that could not be read is 0, and a test on process 0 would say nothing about the
    // shell.
    ASSERT_GT(shell, 0);
    ASSERT_GT(background, 0);
    // Gives the system a moment to take the stopped processes away.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(process_lives(shell));
    EXPECT_FALSE(process_lives(background));
    // One killed from outside while it waits is seen to be gone, and finishing it says so.
    StartedProgram killed;
    ASSERT_TRUE(start_program({{"sh", "-c", "echo $$ > pid; read name"}, work.path(), {}}, killed, reason));
    for (int tries = 0; tries < 100 && !fs::exists(work.path() / "pid"); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream pid_file(work.path() / "pid");
    long pid = 0;
    pid_file >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(succeeded(run_program({{"kill", "-KILL", std::to_string(pid)}, {}, {}})));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(is_running(killed));
    // The outcome is not_started rather than signalled: the program died before it was given its
    // input.
    EXPECT_EQ(finish_program(killed, "x\n", nullptr).outcome, RunOutcome::not_started);
}

namespace {

// Descriptors of ours that no program is meant to get, opened as the libraries open theirs,
// without close-on-exec: Boost.Asio's sockets, fopen's files, a plain pipe.
struct Unrelated {
    std::vector<int> descriptors;
    // Closing them here covers the early returns of the ASSERT macros too, provided each
    // descriptor is added to the list as soon as it is open.
    ~Unrelated() {
        for (int descriptor : descriptors) close(descriptor);
    }
};

// What `sh -c CHILD_LOOKS sh N...` prints: each number N, "open" or "closed" in the child.
const char* const CHILD_LOOKS =
    "for n in \"$@\"; do if [ -e /dev/fd/$n ]; then echo $n open; else echo $n closed; fi; done";

}  // namespace

TEST_F(RunProgram, GivesAProgramOnlyItsStandardDescriptors) {
    Unrelated ours;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ours.descriptors = {ends[0], ends[1]};
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    ours.descriptors.push_back(listening);
    // The port stays 0, so the system picks a free one and the test cannot clash with a server
    // that is already running.
    struct sockaddr_in loopback = {};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listening, reinterpret_cast<struct sockaddr*>(&loopback), sizeof loopback), 0);
    ASSERT_EQ(listen(listening, 1), 0);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ours.descriptors.push_back(pair[0]);
    ours.descriptors.push_back(pair[1]);
    const int file = open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 0);
    ours.descriptors.push_back(file);
    // One far up, where a server with many connections has its sockets.
    const int high = fcntl(file, F_DUPFD, 900);
    ASSERT_GE(high, 900);
    ours.descriptors.push_back(high);

    // The "sh" after the script becomes $0. Without it, the first number would take that place and
    // be missing from "$@".
    std::vector<std::string> arguments = {"sh", "-c", CHILD_LOOKS, "sh", "0", "1", "2"};
    // The control: the three it is meant to get are seen open.
    std::string want = "0 open\n1 open\n2 open\n";
    for (int descriptor : ours.descriptors) {
        arguments.push_back(std::to_string(descriptor));
        want += std::to_string(descriptor) + " closed\n";
    }
    const RunResult ran = run_program({arguments, {}, {}});
    EXPECT_TRUE(succeeded(ran)) << ran.reason;
    EXPECT_EQ(ran.output, want);
    // Started ahead, as the preview starts platex.
    StartedProgram started;
    std::string reason;
    // Index 2 is the script. The read in front makes the shell look at its descriptors only after
    // finish_program has sent a line, and ours stay open all that time.
    arguments[2] = std::string("read x; ") + CHILD_LOOKS;
    ASSERT_TRUE(start_program({arguments, {}, {}}, started, reason)) << reason;
    const RunResult ahead = finish_program(started, "go\n", nullptr);
    EXPECT_TRUE(succeeded(ahead)) << ahead.reason;
    EXPECT_EQ(ahead.output, want);
}

TEST_F(RunProgram, AConnectionClosedWhileAProgramWaitsIsClosedForItsPeer) {
    // A server's idle connection, closed while a program started ahead waits: its peer must see
    // the end, not a connection that the program holds open for ever.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    StartedProgram started;
    std::string reason;
    ASSERT_TRUE(start_program({{"sh", "-c", "read x"}, {}, {}}, started, reason)) << reason;
    // Our only copy of this end. If the program had inherited one, the connection would stay open
    // and the poll below would run out its time.
    close(pair[0]);
    struct pollfd peer = {pair[1], POLLIN, 0};
    // Seen at once; the wait only bounds a failure.
    const int ready = poll(&peer, 1, 10000);
    char byte = 0;
    // Read only when poll reports something, since the read would otherwise block. A result of 0
    // is the end of the stream.
    const ssize_t got = ready == 1 ? read(pair[1], &byte, 1) : -1;
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(got, 0);
    close(pair[1]);
    // The shell never gets the line it waits for, so it has to be stopped.
    stop_program(started);
}
