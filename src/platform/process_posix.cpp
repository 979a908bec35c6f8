// Running programs on POSIX systems: fork and exec with the limits set in between, the output on
// a pipe read against the clock, the interrupt flag set from a signal handler. A program gets
// its three standard descriptors and nothing else of ours.

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "process.h"
#include "process_posix.h"
#include "process_system.h"

extern char** environ;

namespace fs = std::filesystem;

// The libraries we use open theirs without close-on-exec (Boost.Asio's sockets, fopen's files),
// and a program that holds a copy of a server's connection keeps it open after the server has
// closed it: the browser never learns that an idle connection was dropped, and its next request
// goes unanswered. Marked rather than closed, so that the pipe that reports a failed exec stays
// open until then.
void close_other_descriptors_on_exec(int first) {
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    // Without close_range (older kernels, other systems): each number up to the limit on open
    // descriptors, which no descriptor of ours lies above.
    struct rlimit open_files;
    long last = 1L << 20;
    if (getrlimit(RLIMIT_NOFILE, &open_files) == 0 && open_files.rlim_cur != RLIM_INFINITY &&
        open_files.rlim_cur < static_cast<rlim_t>(last))
        last = static_cast<long>(open_files.rlim_cur);
    for (long descriptor = first; descriptor < last; ++descriptor)
        fcntl(static_cast<int>(descriptor), F_SETFD, FD_CLOEXEC);
}

namespace {

volatile sig_atomic_t stop_signal = 0;

extern "C" void note_stop_signal(int number) { stop_signal = number; }

// Our environment with `settings` put over it.
std::vector<std::string> child_environment(const std::vector<EnvironmentSetting>& settings) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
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

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(&s[0]);
    list.push_back(nullptr);
    return list;
}

// Sets `limit` to `value` (and its hard limit no higher), in the child between fork and exec.
void set_limit(int resource, unsigned long long value) {
    if (value == 0) return;
    struct rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(value);
    limit.rlim_max = static_cast<rlim_t>(value);
    setrlimit(resource, &limit);
}

// The child's side between fork and exec: only async-signal-safe calls, on what the parent
// prepared. Tells the parent why it could not start by writing errno to `report`.
[[noreturn]] void start_child(const char* program, char* const* argv, char* const* envp, const char* directory,
                              int input, int output, int report, const ProcessLimits& limits) {
    // A group of its own, so that stopping it stops whatever it started.
    setpgid(0, 0);
    // The program gets the default signal actions, whatever we ignore or catch.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXCPU, SIGXFSZ}) signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    set_limit(RLIMIT_AS, limits.memory_bytes);
    set_limit(RLIMIT_FSIZE, limits.file_bytes);
    // CPU time a second past the wall clock: a backstop should our own clock not be read.
    if (limits.time_seconds != 0) set_limit(RLIMIT_CPU, limits.time_seconds + 1ULL);
    // A limited run that is stopped leaves no core file behind in its directory.
    if (limits.time_seconds != 0 || limits.file_bytes != 0) {
        struct rlimit none_at_all;
        none_at_all.rlim_cur = 0;
        none_at_all.rlim_max = 0;
        setrlimit(RLIMIT_CORE, &none_at_all);
    }
    const int given_input = input >= 0 ? input : open("/dev/null", O_RDONLY | O_CLOEXEC);
    int error = 0;
    if (given_input < 0 || dup2(given_input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(output, STDERR_FILENO) < 0 || (directory != nullptr && chdir(directory) != 0))
        error = errno;
    if (error == 0) {
        close_other_descriptors_on_exec(STDERR_FILENO + 1);
        execve(program, argv, envp);
        error = errno;
    }
    const ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// How the run ended, from its wait status and the limit we stopped it for, if any.
RunResult finish(RunResult& result, int wait_status) {
    if (WIFSIGNALED(wait_status) && result.limit == RunLimit::none) {
        if (WTERMSIG(wait_status) == SIGXFSZ) result.limit = RunLimit::file_size;
        if (WTERMSIG(wait_status) == SIGXCPU) result.limit = RunLimit::time;
    }
    if (result.limit != RunLimit::none) {
        result.outcome = RunOutcome::over_limit;
        result.status = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : -1;
        result.reason = "stopped: over its limit";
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

// Milliseconds on a clock that only goes forward.
long long now_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool is_windows_host() { return false; }

fs::path own_program_path(const char* argv0) {
    std::error_code error;
    // Linux says it in /proc; elsewhere argv[0] is a path, or a name found on the PATH.
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (!error && !path.empty()) return path;
    if (argv0 == nullptr || *argv0 == '\0') return fs::path();
    if (std::strchr(argv0, '/') != nullptr) return fs::absolute(argv0, error);
    return find_program(argv0);
}

bool is_executable_file(const fs::path& path) {
    std::error_code error;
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

namespace {

// A program started, its output not yet read.
struct Child {
    pid_t pid = -1;
    int output = -1;  // the read end of its output pipe
    int input = -1;   // the write end of its input pipe, or -1 for the null device
};

bool stop_requested(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// A pipe whose ends are close-on-exec from the start: marked a moment later, a program that
// another thread starts in between could take them along.
bool make_pipe(int ends[2]) {
#if defined(__APPLE__)
    if (pipe(ends) != 0) return false;
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return true;
#else
    return pipe2(ends, O_CLOEXEC) == 0;
#endif
}

// Starts `run` (its program found as `program`), with standard input from a pipe when
// `piped_input`, else from the null device. False, with `failure` saying why, when it cannot.
bool start_run(const ProgramRun& run, const fs::path& program, bool piped_input, Child& started, RunResult& failure) {
    int pipe_ends[2];
    if (!make_pipe(pipe_ends)) {
        failure = not_started(std::string("cannot make a pipe: ") + std::strerror(errno));
        return false;
    }
    int report_ends[2];
    if (!make_pipe(report_ends)) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        failure = not_started(std::string("cannot make a pipe: ") + std::strerror(errno));
        return false;
    }
    int input_ends[2] = {-1, -1};
    if (piped_input && !make_pipe(input_ends)) {
        for (int end : {pipe_ends[0], pipe_ends[1], report_ends[0], report_ends[1]}) close(end);
        failure = not_started(std::string("cannot make a pipe: ") + std::strerror(errno));
        return false;
    }
    const auto close_all = [&] {
        for (int end : {pipe_ends[0], pipe_ends[1], report_ends[0], report_ends[1], input_ends[0], input_ends[1]})
            if (end >= 0) close(end);
    };

    // Everything the child needs is made before fork: after it, the child may not allocate.
    std::vector<std::string> argument_strings = run.arguments;
    argument_strings[0] = program.string();
    std::vector<char*> argv = pointers(argument_strings);
    std::vector<std::string> environment_strings = child_environment(run.environment);
    std::vector<char*> envp = pointers(environment_strings);
    const std::string directory = run.directory.string();

    // fork and exec, not posix_spawn: the limits must be set in the child before the program
    // runs, which posix_spawn has no way to do (prlimit after the spawn would leave the program a
    // moment without them, and is Linux's alone).
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close_all();
        failure = not_started(run.arguments[0] + ": cannot run it: " + std::strerror(error));
        return false;
    }
    if (child == 0)
        start_child(argv[0], argv.data(), envp.data(), directory.empty() ? nullptr : directory.c_str(), input_ends[0],
                    pipe_ends[1], report_ends[1], run.limits);
    // Also set here, so that the group exists before we might signal it.
    setpgid(child, child);
    close(pipe_ends[1]);
    close(report_ends[1]);
    if (input_ends[0] >= 0) close(input_ends[0]);
    int start_error = 0;
    ssize_t reported;
    while ((reported = read(report_ends[0], &start_error, sizeof start_error)) < 0 && errno == EINTR) {
    }
    close(report_ends[0]);
    if (reported == static_cast<ssize_t>(sizeof start_error)) {
        close(pipe_ends[0]);
        if (input_ends[1] >= 0) close(input_ends[1]);
        int ignored = 0;
        while (waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
        }
        std::string reason = run.arguments[0] + ": cannot run it: " + std::strerror(start_error);
        if (!run.directory.empty() && start_error == ENOENT && !fs::is_directory(run.directory))
            reason = run.directory.string() + ": no such directory";
        failure = not_started(reason);
        return false;
    }
    started.pid = child;
    started.output = pipe_ends[0];
    started.input = input_ends[1];
    return true;
}

// Reads the output of `child` until it ends, within `limits` (the time counted from now) and
// stopping it when we or `stop` ask; reaps it and closes its output.
RunResult wait_for(Child& child, const ProcessLimits& limits, const std::atomic<bool>* stop) {
    RunResult result;
    bool stopped = false;
    bool asked = false;  // stopped because we, or the run's own request, asked
    const long long deadline = limits.time_seconds != 0 ? now_ms() + 1000LL * limits.time_seconds : 0;
    const auto stop_child = [&](RunLimit limit, int number) {
        if (stopped) return;
        kill(-child.pid, number);
        kill(child.pid, number);
        stopped = true;
        result.limit = limit;
    };
    // A run that may be asked to stop looks at the request often: its answer is waited for.
    const int tick_ms = stop != nullptr ? 5 : 100;
    char buffer[4096];
    bool open_pipe = true;
    for (;;) {
        if (stop_signal != 0) stop_child(RunLimit::none, SIGTERM);
        if (stop_requested(stop) && !stopped) {
            // Killed outright: a stale run's result is thrown away, so nothing of it need be tidy.
            stop_child(RunLimit::none, SIGKILL);
            asked = true;
        }
        int wait_ms = tick_ms;
        if (deadline != 0 && !stopped) {
            const long long left = deadline - now_ms();
            if (left <= 0) {
                stop_child(RunLimit::time, SIGKILL);
            } else if (left < wait_ms) {
                wait_ms = static_cast<int>(left);
            }
        }
        if (!open_pipe) {
            // Its output is closed; it may still be running.
            int status = 0;
            const pid_t ended = waitpid(child.pid, &status, WNOHANG);
            if (ended == child.pid) {
                child.pid = -1;
                if (stop_signal != 0 || asked) {
                    result.outcome = RunOutcome::interrupted;
                    result.status = stop_signal != 0 ? static_cast<int>(stop_signal) : SIGKILL;
                    result.limit = RunLimit::none;
                    return result;
                }
                return finish(result, status);
            }
            if (ended < 0 && errno != EINTR) {
                child.pid = -1;
                return not_started(std::string("lost the program: ") + std::strerror(errno));
            }
            // The output closes as the program exits, a moment before it can be reaped: look
            // again soon rather than a whole tick later.
            poll(nullptr, 0, 1);
            continue;
        }
        struct pollfd watch;
        watch.fd = child.output;
        watch.events = POLLIN;
        watch.revents = 0;
        if (poll(&watch, 1, wait_ms) <= 0) continue;
        const ssize_t got = read(child.output, buffer, sizeof buffer);
        if (got > 0) {
            result.output.append(buffer, static_cast<std::size_t>(got));
            if (limits.output_bytes != 0 && result.output.size() > limits.output_bytes) {
                result.output.resize(limits.output_bytes);
                stop_child(RunLimit::output, SIGKILL);
            }
        } else if (got == 0 || errno != EINTR) {
            close(child.output);
            child.output = -1;
            open_pipe = false;
        }
    }
}

// Writes `bytes` to the pipe `input` and closes it. A program that has gone away already
// (its pipe broken) is not our end: SIGPIPE is held off in this thread, and taken back if it
// came, so the write only fails.
void write_and_close(int& input, const std::string& bytes) {
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    bool broken = false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(input, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            broken = errno == EPIPE;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (broken && !sigismember(&before, SIGPIPE)) {
        const struct timespec none = {0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(input);
    input = -1;
}

}  // namespace

struct StartedProgram::System {
    Child child;
};

StartedProgram::StartedProgram() = default;

StartedProgram::~StartedProgram() { stop_program(*this); }

RunResult run_program(const ProgramRun& run) {
    if (run.arguments.empty()) return not_started("no program named");
    if (stop_signal != 0 || stop_requested(run.stop)) {
        RunResult result;
        result.outcome = RunOutcome::interrupted;
        result.status = stop_signal != 0 ? static_cast<int>(stop_signal) : SIGKILL;
        return result;
    }
    // Found here, not by the child: a relative folder on the PATH means one relative to our
    // working directory, not to the program's.
    const fs::path program = find_program(run.arguments[0]);
    if (program.empty()) return not_started(run.arguments[0] + ": program not found");
    Child child;
    RunResult failure;
    if (!start_run(run, program, false, child, failure)) return failure;
    return wait_for(child, run.limits, run.stop);
}

bool start_with_input(const ProgramRun& run, const fs::path& program, StartedProgram& started, std::string& reason) {
    std::unique_ptr<StartedProgram::System> system(new StartedProgram::System);
    RunResult failure;
    if (!start_run(run, program, true, system->child, failure)) {
        reason = failure.reason;
        return false;
    }
    started.system_ = std::move(system);
    return true;
}

bool is_running(StartedProgram& started) {
    if (!started.system_ || started.system_->child.pid < 0) return false;
    Child& child = started.system_->child;
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) == 0) return true;
    // Gone (killed from outside, say): what it started goes with it, and its number is not ours
    // to signal again.
    kill(-child.pid, SIGKILL);
    child.pid = -1;
    return false;
}

RunResult finish_program(StartedProgram& started, const std::string& input, const std::atomic<bool>* stop) {
    if (!started.system_) return not_started("no program started");
    Child& child = started.system_->child;
    RunResult result;
    if (child.pid < 0) {
        result = not_started("the program started ahead has gone");
    } else if (stop_signal != 0 || stop_requested(stop)) {
        kill(-child.pid, SIGKILL);
        kill(child.pid, SIGKILL);
        result = wait_for(child, ProcessLimits(), stop);
        result.outcome = RunOutcome::interrupted;
    } else {
        write_and_close(child.input, input);
        result = wait_for(child, started.limits_, stop);
    }
    stop_program(started);
    return result;
}

void stop_program(StartedProgram& started) {
    if (!started.system_) return;
    Child& child = started.system_->child;
    if (child.input >= 0) close(child.input);
    if (child.pid > 0) {
        kill(-child.pid, SIGKILL);
        kill(child.pid, SIGKILL);
        int status = 0;
        while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (child.output >= 0) close(child.output);
    started.system_.reset();
}
