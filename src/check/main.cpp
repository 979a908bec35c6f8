// quarn-check: reports the traps in cassette data files before quarn turns them into a label.
// Exit status 0 when nothing was found, 1 when something was, 2 when a file cannot be read.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../paths/paths.h"
#include "check.h"

namespace {

constexpr int STATUS_CLEAN = 0;
constexpr int STATUS_FINDINGS = 1;
constexpr int STATUS_UNREADABLE = 2;

int report_unreadable(const char* name, const char* reason) {
    std::fprintf(stderr, "quarn-check: %s: cannot be read: %s\n", name, reason);
    return STATUS_UNREADABLE;
}

// Checks one data file and returns its status.
int check_one(const char* name) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return report_unreadable(name, std::strerror(errno));
    if (is_directory(name)) {
        std::fclose(file);
        return report_unreadable(name, "it is a directory");
    }
    FindingSink out;
    open_finding_file(out, stdout);
    errno = 0;
    const bool read = check_data_file(file, name, out);
    const int error = errno;
    std::fclose(file);
    if (!read) return report_unreadable(name, error != 0 ? std::strerror(error) : "read error");
    return out.count > 0 ? STATUS_FINDINGS : STATUS_CLEAN;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: quarn-check DATAFILE...\n", stderr);
        return STATUS_UNREADABLE;
    }
    int status = STATUS_CLEAN;
    for (int i = 1; i < argc; ++i) {
        const int one = check_one(argv[i]);
        if (one > status) status = one;
    }
    std::fflush(stdout);
    return status;
}
