// Running programs on Windows: CreateProcessW with a quoted command line and the list of the
// handles it inherits, in a job object that holds the memory limit and is closed (killing all in
// it) when the run ends; the output on a pipe; a watcher thread that ends the job when the time
// is up or we are asked to stop; the console's Ctrl-C caught by a handler. Strings arrive in the
// active code page and are widened here.

#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "process.h"
#include "process_system.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

volatile LONG stop_signal = 0;

BOOL WINAPI note_console_stop(DWORD event) {
    // SIGINT's number for Ctrl-C, SIGTERM's for the rest (closing the window, logging off).
    InterlockedExchange(&stop_signal, event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 2 : 15);
    return TRUE;
}

std::wstring widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// The text `wide` in UTF-8, and back.
std::string to_utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length, nullptr, nullptr);
    return text;
}

std::wstring from_utf8(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// The command line for `arguments` (in the active code page). Quoted in UTF-8, whose bytes of a
// character never look like a quote or a backslash: in CP932 the second byte of many a kanji is
// 0x5C (表, ソ), which quoting the bytes as they are would take for a backslash.
std::wstring command_line_for(const std::vector<std::string>& arguments) {
    std::vector<std::string> in_utf8;
    in_utf8.reserve(arguments.size());
    for (const std::string& argument : arguments) in_utf8.push_back(to_utf8(widen(argument)));
    return from_utf8(windows_command_line(in_utf8));
}

std::string system_message(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text ? text : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

// Our environment block with `settings` put over it, sorted as Windows expects it.
std::wstring environment_block(const std::vector<EnvironmentSetting>& settings) {
    std::vector<std::wstring> entries;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; entry && *entry; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        // Names are compared without regard to case; entries for drives begin with '='.
        const std::size_t equals = text.find(L'=', 1);
        const std::wstring name = text.substr(0, equals);
        bool replaced = false;
        for (const EnvironmentSetting& setting : settings)
            if (_wcsicmp(widen(setting.name).c_str(), name.c_str()) == 0) replaced = true;
        if (!replaced) entries.push_back(text);
    }
    if (block) FreeEnvironmentStringsW(block);
    for (const EnvironmentSetting& setting : settings)
        entries.push_back(widen(setting.name) + L"=" + widen(setting.value));
    std::wstring joined;
    for (const std::wstring& entry : entries) {
        joined += entry;
        joined += L'\0';
    }
    joined += L'\0';
    return joined;
}

// What the watcher thread shares with the reader.
struct Watch {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE done = nullptr;   // set by the reader when the program's output has ended
    DWORD time_ms = 0;       // 0: no time limit
    const std::atomic<bool>* stop = nullptr;  // the run's own stop request, or null
    volatile LONG over_time = 0;
    volatile LONG asked = 0;  // stopped for the run's own request
};

DWORD WINAPI watch_run(void* argument) {
    Watch& watch = *static_cast<Watch*>(argument);
    const ULONGLONG start = GetTickCount64();
    HANDLE handles[2] = {watch.process, watch.done};
    // A run that may be asked to stop looks at the request often: its answer is waited for.
    const DWORD tick_ms = watch.stop != nullptr ? 5 : 100;
    for (;;) {
        // Every tick: was the time passed, or Ctrl-C pressed, or the run asked to stop?
        if (WaitForMultipleObjects(2, handles, FALSE, tick_ms) != WAIT_TIMEOUT) return 0;
        if (stop_signal != 0) {
            TerminateJobObject(watch.job, 1);
            return 0;
        }
        if (watch.stop != nullptr && watch.stop->load()) {
            InterlockedExchange(&watch.asked, 1);
            TerminateJobObject(watch.job, 1);
            return 0;
        }
        if (watch.time_ms != 0 && GetTickCount64() - start >= watch.time_ms) {
            InterlockedExchange(&watch.over_time, 1);
            TerminateJobObject(watch.job, 1);
            return 0;
        }
    }
}

// A job that kills what is in it when its last handle closes, with the memory limit of `limits`.
HANDLE make_job(const ProcessLimits& limits) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION information;
    std::memset(&information, 0, sizeof information);
    information.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (limits.memory_bytes != 0) {
        information.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_JOB_MEMORY;
        information.JobMemoryLimit = static_cast<SIZE_T>(limits.memory_bytes);
    }
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &information, sizeof information)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

}  // namespace

bool is_windows_host() { return true; }

fs::path own_program_path(const char* argv0) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()));
        if (length == 0) break;
        if (length < name.size()) return fs::path(name.substr(0, length));
        name.resize(name.size() * 2);
    }
    std::error_code error;
    return argv0 != nullptr && *argv0 != '\0' ? fs::absolute(path_from_name(argv0), error) : fs::path();
}

bool is_executable_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

void catch_interrupts() { SetConsoleCtrlHandler(note_console_stop, TRUE); }

int interrupting_signal() { return static_cast<int>(stop_signal); }

namespace {

// A program started in its job, its output not yet read.
struct Child {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE output = nullptr;  // the read end of its output pipe
    HANDLE input = nullptr;   // the write end of its input pipe, or null for the null device
};

void close_handle(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

// The handles a program is given, and only those: a list for PROC_THREAD_ATTRIBUTE_HANDLE_LIST.
// Without it CreateProcessW hands the program every inheritable handle of ours (Winsock's
// sockets are, and the C runtime's files), and another thread's program would take this one's
// pipe ends along, so that its output never ends while that program runs.
class HandleList {
public:
    HandleList() = default;
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    ~HandleList() {
        if (made_) DeleteProcThreadAttributeList(attributes());
    }
    // Puts the list of `handles` (none twice) in `startup`. False when the system cannot.
    bool make(const std::vector<HANDLE>& handles, STARTUPINFOEXW& startup) {
        handles_ = handles;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.assign(size, 0);
        if (!InitializeProcThreadAttributeList(attributes(), 1, 0, &size)) return false;
        made_ = true;
        if (!UpdateProcThreadAttribute(attributes(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr))
            return false;
        startup.lpAttributeList = attributes();
        return true;
    }

private:
    LPPROC_THREAD_ATTRIBUTE_LIST attributes() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    }
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    bool made_ = false;
};

// Starts `run` (its program found as `program`) in a job of its own, with standard input from a
// pipe when `piped_input`, else from the null device. False, with `failure`, when it cannot.
bool start_run(const ProgramRun& run, const fs::path& program, bool piped_input, Child& started, RunResult& failure) {
    // Every handle made here is one no program gets; the program's own ends are made
    // inheritable below, and go to it alone through the handle list.
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, nullptr, 0)) {
        failure = not_started("cannot make a pipe: " + system_message(GetLastError()));
        return false;
    }
    HANDLE child_input = nullptr;
    HANDLE input_end = nullptr;
    if (piped_input) {
        if (!CreatePipe(&child_input, &input_end, nullptr, 0)) {
            const DWORD error = GetLastError();
            close_handle(read_end);
            close_handle(write_end);
            failure = not_started("cannot make a pipe: " + system_message(error));
            return false;
        }
    } else {
        child_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
    }
    // Inheritable only for the handle list, which no other start of ours holds them in.
    for (HANDLE handle : {child_input, write_end})
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    STARTUPINFOEXW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_input;
    startup.StartupInfo.hStdOutput = write_end;
    startup.StartupInfo.hStdError = write_end;
    HandleList given;
    std::vector<HANDLE> handles = {write_end};
    if (child_input != nullptr && child_input != INVALID_HANDLE_VALUE) handles.push_back(child_input);
    if (!given.make(handles, startup)) {
        const DWORD error = GetLastError();
        for (HANDLE* handle : {&read_end, &write_end, &child_input, &input_end}) close_handle(*handle);
        failure = not_started("cannot list the handles for a program: " + system_message(error));
        return false;
    }

    std::vector<std::string> arguments = run.arguments;
    arguments[0] = name_from_path(program);
    std::wstring command_line = command_line_for(arguments);
    std::wstring environment = environment_block(run.environment);
    const std::wstring directory = run.directory.empty() ? std::wstring() : run.directory.wstring();
    const std::wstring application = program.wstring();

    HANDLE job = make_job(run.limits);
    if (job == nullptr) {
        const DWORD error = GetLastError();
        for (HANDLE* handle : {&read_end, &write_end, &child_input, &input_end}) close_handle(*handle);
        failure = not_started("cannot make a job object: " + system_message(error));
        return false;
    }
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT;
    const BOOL started_now = CreateProcessW(application.c_str(), &command_line[0], nullptr, nullptr, TRUE, flags,
                                            &environment[0], directory.empty() ? nullptr : directory.c_str(),
                                            &startup.StartupInfo, &process);
    const DWORD start_error = GetLastError();
    close_handle(write_end);
    close_handle(child_input);
    if (!started_now) {
        close_handle(read_end);
        close_handle(input_end);
        CloseHandle(job);
        failure = not_started(run.arguments[0] + ": cannot run it: " + system_message(start_error));
        return false;
    }
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        const DWORD error = GetLastError();
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        close_handle(read_end);
        close_handle(input_end);
        CloseHandle(job);
        failure = not_started(run.arguments[0] + ": cannot put it in a job: " + system_message(error));
        return false;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    started.process = process.hProcess;
    started.job = job;
    started.output = read_end;
    started.input = input_end;
    return true;
}

// Reads the output of `child` until it ends, within `limits` (the time counted from now) and
// stopping it when we or `stop` ask; closes its handles, the job last (ending all in it).
RunResult wait_for(Child& child, const ProcessLimits& limits, const std::atomic<bool>* stop) {
    Watch watch;
    watch.process = child.process;
    watch.job = child.job;
    watch.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watch.time_ms = limits.time_seconds * 1000u;
    watch.stop = stop;
    HANDLE watcher = watch.done != nullptr ? CreateThread(nullptr, 0, watch_run, &watch, 0, nullptr) : nullptr;

    RunResult result;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(child.output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        result.output.append(buffer, got);
        if (limits.output_bytes != 0 && result.output.size() > limits.output_bytes) {
            result.output.resize(limits.output_bytes);
            result.limit = RunLimit::output;
            TerminateJobObject(child.job, 1);
            break;
        }
    }
    close_handle(child.output);
    WaitForSingleObject(child.process, INFINITE);
    if (watch.done != nullptr) SetEvent(watch.done);
    if (watcher != nullptr) {
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
    }
    if (watch.done != nullptr) CloseHandle(watch.done);
    DWORD code = 0;
    GetExitCodeProcess(child.process, &code);
    close_handle(child.process);
    // Whatever it started and left running goes with the job.
    close_handle(child.job);
    if (watch.over_time != 0) result.limit = RunLimit::time;
    if (stop_signal != 0 || watch.asked != 0) {
        result.outcome = RunOutcome::interrupted;
        result.status = stop_signal != 0 ? static_cast<int>(stop_signal) : 1;
        result.limit = RunLimit::none;
    } else if (result.limit != RunLimit::none) {
        result.outcome = RunOutcome::over_limit;
        result.status = static_cast<int>(code);
        result.reason = "stopped: over its limit";
    } else {
        result.outcome = RunOutcome::exited;
        result.status = static_cast<int>(code);
    }
    return result;
}

bool stop_requested(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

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
        result.status = stop_signal != 0 ? static_cast<int>(stop_signal) : 1;
        return result;
    }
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
    return started.system_ && started.system_->child.process != nullptr &&
           WaitForSingleObject(started.system_->child.process, 0) == WAIT_TIMEOUT;
}

RunResult finish_program(StartedProgram& started, const std::string& input, const std::atomic<bool>* stop) {
    if (!started.system_) return not_started("no program started");
    Child& child = started.system_->child;
    if (stop_signal != 0 || stop_requested(stop)) TerminateJobObject(child.job, 1);
    // A program that has gone away already only makes the write fail.
    std::size_t at = 0;
    while (at < input.size()) {
        DWORD wrote = 0;
        if (!WriteFile(child.input, input.data() + at, static_cast<DWORD>(input.size() - at), &wrote, nullptr) ||
            wrote == 0)
            break;
        at += wrote;
    }
    close_handle(child.input);
    RunResult result = wait_for(child, started.limits_, stop);
    if (stop_requested(stop)) {
        result.outcome = RunOutcome::interrupted;
        result.limit = RunLimit::none;
    }
    stop_program(started);
    return result;
}

void stop_program(StartedProgram& started) {
    if (!started.system_) return;
    Child& child = started.system_->child;
    close_handle(child.input);
    if (child.job != nullptr) TerminateJobObject(child.job, 1);
    if (child.process != nullptr) WaitForSingleObject(child.process, INFINITE);
    close_handle(child.output);
    close_handle(child.process);
    close_handle(child.job);
    started.system_.reset();
}
