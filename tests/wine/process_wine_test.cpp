// Runs a real child (echo_arguments.exe) through run_program on Windows and checks that it gets
// every argument as it was given: blanks, quotes, backslashes before quotes and at the end,
// empty arguments, and Japanese text whose second bytes are 0x5C (表, ソ); also the environment
// setting and the working directory it was given; a program started ahead of its input, given
// it later; a run stopped on its own request; and handles of ours that no program is meant to
// get (an inheritable pipe and file, as Winsock and the C runtime make theirs) left out of every
// program's, run or started ahead.
// Usage: process_wine_test ECHO_ARGUMENTS.exe WORK_DIR
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

struct Case {
    std::vector<std::string> arguments;
    const char* shows;
};

std::string shown(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
        out += hex;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: process_wine_test ECHO_ARGUMENTS.exe WORK_DIR\n", stderr);
        return 2;
    }
    const std::string table = "\x95\x5C";  // 表
    const std::string so = "\x83\x5C";     // ソ
    const Case cases[] = {
        {{"plain"}, "a plain word"},
        {{"two words", "a\ttab"}, "a blank and a tab"},
        {{""}, "an empty argument"},
        {{"", "x", ""}, "empty arguments around another"},
        {{"say \"hi\""}, "quotes inside"},
        {{"\""}, "a lone quote"},
        {{"a\\b", "a\\\\b"}, "backslashes before no quote"},
        {{"a\\\"b", "a\\\\\"b"}, "backslashes before a quote"},
        {{"trailing\\", "with blank\\", "two\\\\"}, "trailing backslashes, with and without quotes around"},
        {{"C:\\Program Files\\texlive\\", "\\\\server\\share\\"}, "Windows paths"},
        {{"\x83\x65\x81\x5B\x83\x76.tex"}, "Japanese text"},
        {{"\x90\xAC\x90\xD1" + table, "\x90\xAC\x90\xD1" + table + " 2", so + "\"", so + " " + so}, "0x5C as a second byte, at the end and before a quote"},
    };
    int failed = 0;
    for (const Case& c : cases) {
        ProgramRun run;
        run.arguments.push_back(argv[1]);
        for (const std::string& argument : c.arguments) run.arguments.push_back(argument);
        run.environment.push_back({"QUARN_ECHO", "one \"two\" " + table});
        run.directory = argv[2];
        const RunResult result = run_program(run);
        std::string want;
        for (const std::string& argument : c.arguments) want += "<" + argument + ">\r\n";
        want += "QUARN_ECHO=one \"two\" " + table + "\r\n";
        const std::string folder = argv[2];
        want += "in " + folder.substr(folder.find_last_of("/\\") + 1) + "\r\n";
        if (result.outcome != RunOutcome::exited || result.status != static_cast<int>(c.arguments.size()) ||
            result.output != want) {
            std::printf("FAIL %s: outcome %d, status %d (%s)\n  got:  %s\n  want: %s\n", c.shows,
                        static_cast<int>(result.outcome), result.status, result.reason.c_str(),
                        shown(result.output).c_str(), shown(want).c_str());
            ++failed;
        }
    }
    int count = static_cast<int>(sizeof cases / sizeof cases[0]);

    // Started ahead: it waits for its input, which comes later through the pipe.
    ++count;
    {
        ProgramRun run({argv[1], "ahead"}, argv[2], {{"QUARN_ECHO_INPUT", "1"}, {"QUARN_ECHO", "x"}});
        StartedProgram started;
        std::string reason;
        const bool began = start_program(run, started, reason);
        const bool waits = began && is_running(started);
        Sleep(300);
        const bool still = began && is_running(started);
        const RunResult result = began ? finish_program(started, "label.tex\n", nullptr) : RunResult();
        const std::string folder = argv[2];
        const std::string want = "input <label.tex>\r\n<ahead>\r\nQUARN_ECHO=x\r\nin " +
                                 folder.substr(folder.find_last_of("/\\") + 1) + "\r\n";
        if (!began || !waits || !still || result.outcome != RunOutcome::exited || result.output != want ||
            is_running(started)) {
            std::printf("FAIL started ahead: %s, outcome %d\n  got:  %s\n  want: %s\n", reason.c_str(),
                        static_cast<int>(result.outcome), shown(result.output).c_str(), shown(want).c_str());
            ++failed;
        }
    }
    // Stopped on its own request, while it waits for ever.
    ++count;
    {
        std::atomic<bool> stop(false);
        ProgramRun run({argv[1]}, argv[2], {{"QUARN_ECHO_WAIT", "1"}});
        run.stop = &stop;
        HANDLE asker = CreateThread(
            nullptr, 0,
            [](void* flag) -> DWORD {
                Sleep(300);
                static_cast<std::atomic<bool>*>(flag)->store(true);
                return 0;
            },
            &stop, 0, nullptr);
        const ULONGLONG start = GetTickCount64();
        const RunResult result = run_program(run);
        const ULONGLONG took = GetTickCount64() - start;
        WaitForSingleObject(asker, INFINITE);
        CloseHandle(asker);
        if (result.outcome != RunOutcome::interrupted || took > 5000) {
            std::printf("FAIL stopped on request: outcome %d after %llu ms\n", static_cast<int>(result.outcome),
                        static_cast<unsigned long long>(took));
            ++failed;
        }
    }
    // Handles the program is not meant to get: it writes through each it has.
    ++count;
    {
        SECURITY_ATTRIBUTES inherit;
        std::memset(&inherit, 0, sizeof inherit);
        inherit.nLength = sizeof inherit;
        inherit.bInheritHandle = TRUE;
        HANDLE pipe_read = nullptr, pipe_write = nullptr;
        CreatePipe(&pipe_read, &pipe_write, &inherit, 0);
        const std::string file_name = std::string(argv[2]) + "\\unrelated.txt";
        HANDLE file = CreateFileA(file_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  CREATE_ALWAYS, 0, nullptr);
        const std::string handles = std::to_string(reinterpret_cast<ULONG_PTR>(pipe_write)) + " " +
                                    std::to_string(reinterpret_cast<ULONG_PTR>(file));
        const ProgramRun run({argv[1]}, argv[2], {{"QUARN_ECHO_HANDLES", handles}, {"QUARN_ECHO_INPUT", "1"}});
        const RunResult ran = run_program(run);
        StartedProgram started;
        std::string reason;
        const bool began = start_program(run, started, reason);
        const RunResult ahead = began ? finish_program(started, "x\n", nullptr) : RunResult();
        DWORD in_pipe = 0;
        PeekNamedPipe(pipe_read, nullptr, 0, nullptr, &in_pipe, nullptr);
        LARGE_INTEGER in_file;
        in_file.QuadPart = -1;
        GetFileSizeEx(file, &in_file);
        if (pipe_read == nullptr || file == INVALID_HANDLE_VALUE || ran.outcome != RunOutcome::exited || !began ||
            ahead.outcome != RunOutcome::exited || in_pipe != 0 || in_file.QuadPart != 0) {
            std::printf("FAIL handles not meant for the program: %s, outcomes %d and %d; %lu bytes reached our pipe, "
                        "%lld our file\n",
                        reason.c_str(), static_cast<int>(ran.outcome), static_cast<int>(ahead.outcome),
                        static_cast<unsigned long>(in_pipe), static_cast<long long>(in_file.QuadPart));
            ++failed;
        }
        CloseHandle(pipe_read);
        CloseHandle(pipe_write);
        CloseHandle(file);
    }
    std::printf("process under Wine: %d passed, %d failed\n", count - failed, failed);
    return failed == 0 ? 0 : 1;
}
