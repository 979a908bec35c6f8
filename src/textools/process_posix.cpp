// Running programs on POSIX systems: posix_spawnp with the output on a pipe, the interrupt
// flag set from a signal handler.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "process.h"

// Runs a program, gathers its standard output and error into one string and waits for it to end.
// run_program builds the argument and environment arrays, spawns the child with a pipe as its
// output, reads until the pipe closes and then takes the exit status. The flag that
// note_stop_signal sets links the signal handler to that work: the read loop and the wait pass a
// stop on to the child as SIGTERM. catch_interrupts has to be called beforehand for this, or the
// signals keep whatever action the process already had.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The number of the last signal caught, 0 while there is none. Nothing sets it back, so once a
// signal has come, later calls of run_program start nothing.
volatile sig_atomic_t stop_signal = 0;

extern "C" void note_stop_signal(int number) { stop_signal = number; }

// Our environment with `settings` put over it.
std::vector<std::string> child_environment(const std::vector<EnvironmentSetting>& settings) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        // An entry without '=' counts as a name from end to end. Lengths are compared before
        // bytes, so a setting TMP (3) does not replace TMPDIR (6).
        const std::size_t name_length = equals ? static_cast<std::size_t>(equals - *entry) : std::strlen(*entry);
        bool replaced = false;
        for (const EnvironmentSetting& setting : settings)
            if (setting.name.size() == name_length &&
                std::strncmp(setting.name.c_str(), *entry, name_length) == 0)
                replaced = true;
        if (!replaced) entries.emplace_back(*entry);
    }
    for (const EnvironmentSetting& setting : settings) entries.push_back(setting.name + "=" + setting.value);
    return entries;
}

// The pointers lead into `strings`, which must stay alive and unchanged until the spawn is done.
// The null marks the end of the list for exec.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(&s[0]);
    list.push_back(nullptr);
    return list;
}

RunResult not_started(const std::string& reason) {
    RunResult result;
    result.outcome = RunOutcome::not_started;
    result.reason = reason;
    return result;
}

// Holds the spawn attributes and file actions, and releases them on every way out.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    // Set only after the matching init has succeeded: destroying an object that was never
    // initialised is undefined.
    bool have_actions = false;
    bool have_attributes = false;
    ~SpawnSetup() {
        if (have_actions) posix_spawn_file_actions_destroy(&actions);
        if (have_attributes) posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

bool is_windows_host() { return false; }

fs::path own_program_path(const char* argv0) {
    std::error_code error;
    // Linux says it in /proc; elsewhere argv[0] is a path, or a name found on the PATH.
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (!error && !path.empty()) return path;
    if (argv0 == nullptr || *argv0 == '\0') return fs::path();
    // A relative argv[0] is resolved against the working directory, so the answer is right only
    // before the process changes its directory.
    if (std::strchr(argv0, '/') != nullptr) return fs::absolute(argv0, error);
    return find_program(argv0);
}

bool is_executable_file(const fs::path& path) {
    std::error_code error;
    // Folders usually carry the execute bit too, so the file type is checked as well.
    return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

void catch_interrupts() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read from the program's pipe returns, so that we can stop the program.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int interrupting_signal() { return stop_signal; }

RunResult run_program(const ProgramRun& run) {
    if (run.arguments.empty()) return not_started("no program named");
    // A stop that came between two runs holds for the next one as well.
    if (stop_signal != 0) {
        RunResult result;
        result.outcome = RunOutcome::interrupted;
        result.status = stop_signal;
        return result;
    }
    // Found here, not by the child: a relative folder on the PATH means one relative to our
    // working directory, not to the program's.
    const fs::path program = find_program(run.arguments[0]);
    if (program.empty()) return not_started(run.arguments[0] + ": program not found");

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return not_started(std::string("cannot make a pipe: ") + std::strerror(errno));
    // The pipe's own descriptors close at exec. The copies that dup2 puts on the child's output
    // and error do not take over the flag, so those stay open.
    fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(pipe_ends[1], F_SETFD, FD_CLOEXEC);

    SpawnSetup setup;
    // From here `error` carries the first failure along: each later step runs only while it is 0,
    // and one test at the end covers them all.
    int error = posix_spawn_file_actions_init(&setup.actions);
    setup.have_actions = error == 0;
    // A program that asks for input gets end of file instead of waiting at our terminal.
    if (error == 0) error = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, pipe_ends[1], STDOUT_FILENO);
    if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, pipe_ends[1], STDERR_FILENO);
    if (error == 0 && !run.directory.empty())
        error = posix_spawn_file_actions_addchdir_np(&setup.actions, run.directory.c_str());
    if (error == 0) error = posix_spawnattr_init(&setup.attributes);
    setup.have_attributes = error == 0;
    // The program gets the default signal actions, whatever we ignore or catch.
    sigset_t defaults;
    // Exec itself puts caught signals back to their default, but ignored ones stay ignored in the
    // child unless they are named here.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGPIPE);
    if (error == 0) error = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    if (error == 0) error = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF);
    if (error != 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return not_started(std::string("cannot prepare the run: ") + std::strerror(error));
    }

    std::vector<std::string> argument_strings = run.arguments;
    argument_strings[0] = program.string();
    std::vector<char*> argv = pointers(argument_strings);
    std::vector<std::string> environment_strings = child_environment(run.environment);
    std::vector<char*> envp = pointers(environment_strings);

    pid_t child = 0;
    error = posix_spawnp(&child, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
    // Our copy of the write end must go before the reading starts: while it is open, the read
    // below would never see end of file.
    close(pipe_ends[1]);
    if (error != 0) {
        close(pipe_ends[0]);
        std::string reason = run.arguments[0] + ": cannot run it: " + std::strerror(error);
        // ENOENT can mean the program or the folder to change to, so the folder is looked at
        // before the message is settled.
        if (!run.directory.empty() && error == ENOENT && !fs::is_directory(run.directory))
            reason = run.directory.string() + ": no such directory";
        return not_started(reason);
    }

    RunResult result;
    bool stopped = false;
    char buffer[4096];
    for (;;) {
        // This gives 0 once every holder of the write end has closed it, including processes that
        // the program started and that kept its output.
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got > 0) {
            result.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            break;
        }
        // SIGTERM is sent once. The loop then reads on to end of file, which keeps what the
        // program still prints while it ends.
        if (stop_signal != 0 && !stopped) {
            kill(child, SIGTERM);
            stopped = true;
        }
    }
    close(pipe_ends[0]);

    int wait_status = 0;
    // A program may close its output and run on, so a signal can arrive here too. It is passed on
    // if the read loop has not done so.
    while (waitpid(child, &wait_status, 0) < 0) {
        if (errno != EINTR) return not_started(std::string("lost the program: ") + std::strerror(errno));
        if (!stopped) {
            kill(child, SIGTERM);
            stopped = true;
        }
    }
    // A stop wins over the exit status: a program that ended by itself just as the signal came is
    // reported as interrupted too.
    if (stop_signal != 0) {
        result.outcome = RunOutcome::interrupted;
        result.status = stop_signal;
    } else if (WIFEXITED(wait_status)) {
        result.outcome = RunOutcome::exited;
        result.status = WEXITSTATUS(wait_status);
    } else {
        result.outcome = RunOutcome::signalled;
        result.status = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : -1;
        result.reason = std::string("killed by signal ") + std::to_string(result.status);
    }
    return result;
}
