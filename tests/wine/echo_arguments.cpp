// A child for the process tests on Windows: prints each argument it got, as the C runtime parsed
// its command line, between angle brackets on a line of its own, then QUARN_ECHO from its
// environment and the name of its working directory's last folder; with QUARN_ECHO_INPUT set, first
// the line it reads from its standard input ("input <LINE>"), or "no input"; with QUARN_ECHO_WAIT
// set, it then waits for ever (for a run to stop); with QUARN_ECHO_HANDLES set to handle values
// (decimal, blank between), first writes "leaked" through each of them, as a program writes to a
// handle of its parent's that it was given by mistake.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <direct.h>
#include <windows.h>

int main(int argc, char** argv) {
    if (const char* handles = std::getenv("QUARN_ECHO_HANDLES")) {
        char* next = nullptr;
        for (unsigned long long value = std::strtoull(handles, &next, 10); next != handles;
             value = std::strtoull(handles, &next, 10)) {
            handles = next;
            DWORD wrote = 0;
            WriteFile(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)), "leaked", 6, &wrote, nullptr);
        }
    }
    if (std::getenv("QUARN_ECHO_INPUT") != nullptr) {
        char line[256];
        if (std::fgets(line, sizeof line, stdin) != nullptr) {
            line[std::strcspn(line, "\r\n")] = '\0';
            std::printf("input <%s>\n", line);
        } else {
            std::printf("no input\n");
        }
        std::fflush(stdout);
    }
    if (std::getenv("QUARN_ECHO_WAIT") != nullptr)
        for (;;) Sleep(1000);
    for (int i = 1; i < argc; ++i) std::printf("<%s>\n", argv[i]);
    const char* echo = std::getenv("QUARN_ECHO");
    std::printf("QUARN_ECHO=%s\n", echo != nullptr ? echo : "(unset)");
    char folder[4096];
    if (_getcwd(folder, sizeof folder) != nullptr) {
        const char* last = std::strrchr(folder, '\\');
        std::printf("in %s\n", last != nullptr ? last + 1 : folder);
    }
    return argc - 1;
}
