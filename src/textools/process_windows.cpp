// Running programs on Windows: CreateProcessW with a quoted command line, in a job object that
// holds the memory limit and is closed (killing all in it) when the run ends; the output on a
// pipe; a watcher thread that ends the job when the time is up or we are asked to stop; the
// console's Ctrl-C caught by a handler. Strings arrive in the active code page and are widened
// here.

#include <windows.h>

#include <cstring>

#include "process.h"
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

RunResult not_started(const std::string& reason) {
    RunResult result;
    result.outcome = RunOutcome::not_started;
    result.reason = reason;
    return result;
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
    volatile LONG over_time = 0;
};

DWORD WINAPI watch_run(void* argument) {
    Watch& watch = *static_cast<Watch*>(argument);
    const ULONGLONG start = GetTickCount64();
    HANDLE handles[2] = {watch.process, watch.done};
    for (;;) {
        // Every tenth of a second: was the time passed, or Ctrl-C pressed?
        if (WaitForMultipleObjects(2, handles, FALSE, 100) != WAIT_TIMEOUT) return 0;
        if (stop_signal != 0) {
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

RunResult run_program(const ProgramRun& run) {
    if (run.arguments.empty()) return not_started("no program named");
    if (stop_signal != 0) {
        RunResult result;
        result.outcome = RunOutcome::interrupted;
        result.status = static_cast<int>(stop_signal);
        return result;
    }
    const fs::path program = find_program(run.arguments[0]);
    if (program.empty()) return not_started(run.arguments[0] + ": program not found");

    SECURITY_ATTRIBUTES inherit;
    std::memset(&inherit, 0, sizeof inherit);
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0))
        return not_started("cannot make a pipe: " + system_message(GetLastError()));
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE null_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                    OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_input;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;

    std::vector<std::string> arguments = run.arguments;
    arguments[0] = name_from_path(program);
    std::wstring command_line = command_line_for(arguments);
    std::wstring environment = environment_block(run.environment);
    const std::wstring directory = run.directory.empty() ? std::wstring() : run.directory.wstring();
    const std::wstring application = program.wstring();

    HANDLE job = make_job(run.limits);
    if (job == nullptr) {
        CloseHandle(read_end);
        CloseHandle(write_end);
        if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
        return not_started("cannot make a job object: " + system_message(GetLastError()));
    }
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    const BOOL started = CreateProcessW(application.c_str(), &command_line[0], nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, &environment[0],
                                        directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    const DWORD start_error = GetLastError();
    CloseHandle(write_end);
    if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
    if (!started) {
        CloseHandle(read_end);
        CloseHandle(job);
        return not_started(run.arguments[0] + ": cannot run it: " + system_message(start_error));
    }
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        const DWORD error = GetLastError();
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        CloseHandle(read_end);
        CloseHandle(job);
        return not_started(run.arguments[0] + ": cannot put it in a job: " + system_message(error));
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    Watch watch;
    watch.process = process.hProcess;
    watch.job = job;
    watch.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watch.time_ms = run.limits.time_seconds * 1000u;
    HANDLE watcher = watch.done != nullptr ? CreateThread(nullptr, 0, watch_run, &watch, 0, nullptr) : nullptr;

    RunResult result;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        result.output.append(buffer, got);
        if (run.limits.output_bytes != 0 && result.output.size() > run.limits.output_bytes) {
            result.output.resize(run.limits.output_bytes);
            result.limit = RunLimit::output;
            TerminateJobObject(job, 1);
            break;
        }
    }
    CloseHandle(read_end);
    WaitForSingleObject(process.hProcess, INFINITE);
    if (watch.done != nullptr) SetEvent(watch.done);
    if (watcher != nullptr) {
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
    }
    if (watch.done != nullptr) CloseHandle(watch.done);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    // Whatever it started and left running goes with the job.
    CloseHandle(job);
    if (watch.over_time != 0) result.limit = RunLimit::time;
    if (stop_signal != 0) {
        result.outcome = RunOutcome::interrupted;
        result.status = static_cast<int>(stop_signal);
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
