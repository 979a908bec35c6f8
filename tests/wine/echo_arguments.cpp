// A child for the process tests on Windows: prints each argument it got, as the C runtime parsed
// its command line, between angle brackets on a line of its own, then QUARN_ECHO from its
// environment and the name of its working directory's last folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <direct.h>

int main(int argc, char** argv) {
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
