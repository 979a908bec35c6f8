// The platform's process module. Runs other programs for the companion programs, and keeps
// their scratch files: finds a program
// on the PATH, runs it from an argument vector without a shell (so a blank or a quote in a name is
// just part of the name), in a working directory of its own and with extra environment variables,
// and collects what it printed and how it ended, stopping it when we or its own request ask;
// starts a program ahead of its input and finishes it later; makes a temporary directory that
// goes away with its owner on every path out. The system calls live in process_posix.cpp and
// process_windows.cpp, one of which the build picks; everything else is the same on every system.
// Which programs to run, where else to look for them, and what their output means, is up to
// the callers (the TeX tools' in textools.h).
//
// Strings are bytes as the program got them in its own arguments: on Windows in the active code
// page, which process_windows.cpp widens for the system.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct EnvironmentSetting {
    std::string name;
    std::string value;
};

// What a run may take; 0 for none. The program and everything it starts count together, and
// all of them are stopped when one limit is passed.
struct ProcessLimits {
    unsigned time_seconds = 0;            // wall-clock time (and, on POSIX, CPU time a second more)
    unsigned long long memory_bytes = 0;  // POSIX: each process's address space; Windows: the job's memory
    unsigned long long file_bytes = 0;    // POSIX only: the largest file it may write
    std::size_t output_bytes = 0;         // what it may print on standard output and error together
};

// One run of a program.
struct ProgramRun {
    std::vector<std::string> arguments;           // [0]: the program, a path or a name on the PATH
    std::filesystem::path directory;              // its working directory; empty: ours
    std::vector<EnvironmentSetting> environment;  // set over the environment it inherits from us
    ProcessLimits limits;
    // This run's own stop request: once it is set, the run is stopped with everything it
    // started and ends `interrupted`, as for Ctrl-C. Null: none.
    const std::atomic<bool>* stop = nullptr;

    ProgramRun() = default;
    ProgramRun(std::vector<std::string> arguments_, std::filesystem::path directory_,
               std::vector<EnvironmentSetting> environment_, ProcessLimits limits_ = ProcessLimits())
        : arguments(std::move(arguments_)), directory(std::move(directory_)),
          environment(std::move(environment_)), limits(limits_) {}
};

enum class RunOutcome {
    exited,       // ran to its end; `status` is its exit status
    not_started,  // could not be started; `reason` says why
    signalled,    // killed by a signal; `status` is its number
    interrupted,  // we were asked to stop (Ctrl-C) while it ran; it was stopped too
    over_limit,   // it passed one of its limits and was stopped; `limit` says which
};

// The limit a run passed. A run out of memory is one whose allocations fail: it ends as the
// program ends then (with its own message), and only the time, file and output limits are told.
enum class RunLimit { none, time, file_size, output };

struct RunResult {
    RunOutcome outcome = RunOutcome::not_started;
    int status = -1;
    std::string output;  // its standard output and standard error together, in the order written
    std::string reason;
    RunLimit limit = RunLimit::none;
};

// One sentence for a run that passed a limit of `limits` ("it ran longer than 60 s, its time
// limit"), with no program name before it.
std::string describe_limit(RunLimit limit, const ProcessLimits& limits);

// Runs `run` with standard input from the null device, waits for its end and returns what it
// printed and how it ended. Never goes through a shell, and gives the program no descriptor or
// handle of ours but its standard input, output and error. On POSIX the program runs in a process
// group of its own, with its limits set before it starts; on Windows in a job object that ends
// with its run. A run past a limit, or one we (or its `stop`) ask to stop, is stopped with
// everything it started.
RunResult run_program(const ProgramRun& run);

// A program started ahead of its input: it runs (loading what it needs) with a pipe for its
// standard input, and is given that input and waited for later, by finish_program. Stopped
// with everything it started when it goes away unfinished.
class StartedProgram {
public:
    StartedProgram();
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    struct System;  // the system's handles of the program and its pipes

private:
    friend bool start_program(const ProgramRun&, StartedProgram&, std::string&);
    friend bool start_with_input(const ProgramRun&, const std::filesystem::path&, StartedProgram&, std::string&);
    friend bool is_running(StartedProgram&);
    friend RunResult finish_program(StartedProgram&, const std::string&, const std::atomic<bool>*);
    friend void stop_program(StartedProgram&);
    std::unique_ptr<System> system_;
    ProcessLimits limits_;
};

// Starts `run` as run_program would, but with its standard input a pipe held open and its
// time limit not yet counting (`run.stop` is not looked at: finish_program takes the request).
// False, with `reason`, when it cannot start.
bool start_program(const ProgramRun& run, StartedProgram& started, std::string& reason);
// True while `started` holds a program that has not ended.
bool is_running(StartedProgram& started);
// Writes `input` to the program's standard input and closes it, then waits for its end as
// run_program does: its limits counted from now, stopped when `stop` (may be null) is set or we
// are asked to stop. Leaves `started` empty.
RunResult finish_program(StartedProgram& started, const std::string& input, const std::atomic<bool>* stop);
// Stops the program with everything it started, if there is one, and leaves `started` empty.
void stop_program(StartedProgram& started);

// True when `result` is an exit with status 0.
bool succeeded(const RunResult& result);

// The full path of the program `name` (a bare name, or a path to check as it is), or an empty
// path when there is none: a bare name is looked for in the PATH's folders, then in
// `more_folders`. On Windows also `name.exe` in each folder.
std::filesystem::path find_program(const std::string& name,
                                   const std::vector<std::filesystem::path>& more_folders = {});

// The files find_program tries for `name`, in order, given the PATH's value `path_list` and the
// system's kind; a name holding a directory part is its only candidate. Pure, for tests.
std::vector<std::filesystem::path> program_candidates(const std::string& name,
                                                      const std::string& path_list, bool windows);


// The command line for CreateProcessW that hands `arguments` to the program as they are, under
// the rules of the Microsoft C runtime's parser (CommandLineToArgvW): the program's name
// quoted when it holds a blank, every other argument quoted when it is empty or holds a blank,
// a tab, a line end or a quote, with backslashes doubled only before a quote and before the
// closing quote. Pure, so that it is tested on every system.
std::string windows_command_line(const std::vector<std::string>& arguments);
// One argument as windows_command_line writes it (not the program's name).
std::string quote_windows_argument(const std::string& argument);

// The full path of this program's own executable, for finding the programs installed beside
// it; `argv0` is its argv[0], used where the system cannot say. Empty when it cannot be told.
std::filesystem::path own_program_path(const char* argv0);

// True when the build is for Windows.
bool is_windows_host();
// True when `path` is a regular file that this process may execute.
bool is_executable_file(const std::filesystem::path& path);

// From here on, Ctrl-C and termination requests (SIGINT, SIGTERM, SIGHUP; the console's Ctrl-C
// on Windows) only set a flag: the running program is stopped, run_program returns
// `interrupted`, and the caller unwinds so that its temporary files are removed.
void catch_interrupts();
// The signal that asked us to stop (SIGINT is 2), or 0 while none did.
int interrupting_signal();

// A new, empty directory of our own under the system's temporary directory; it and everything
// in it are removed when the object goes away, whatever way out the caller takes.
class TemporaryDirectory {
public:
    TemporaryDirectory() = default;
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    // Makes the directory, named PREFIX.XXXXXX (six random letters and digits), readable only
    // by us. False, with `reason` set, when none can be made.
    bool create(const std::string& prefix, std::string& reason);
    // Removes it now (also done by the destructor).
    void remove();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
