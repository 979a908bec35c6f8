// quarn-check: reports the traps in cassette data files before quarn turns them into a label.
// Exit status 0 when nothing was found, 1 when something was, 2 when a file cannot be read or
// the findings cannot be written.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "../datafile/datafile.h"
#include "../paths/paths.h"
#include "../platform/console.h"
#include "check.h"

namespace {

constexpr int STATUS_CLEAN = 0;
constexpr int STATUS_FINDINGS = 1;
constexpr int STATUS_TROUBLE = 2;

const char USAGE[] = "usage: quarn-check [--encoding=sjis|utf8] DATAFILE...\n";
const char HELP[] =
    "Reports the traps in quarn data files: lines that quarn reads otherwise than they look, values\n"
    "that do not mean what they seem, texts that LaTeX will not print as meant. Each finding is a\n"
    "line \"FILE:LINE: warning: MESSAGE\" on standard output. A DATAFILE of - is standard input.\n"
    "\n"
    "  --encoding=sjis   quote the data file's texts in Shift-JIS, as the file has them\n"
    "  --encoding=utf8   quote them in UTF-8\n"
    "                    (default: UTF-8 on a terminal whose locale is UTF-8, else Shift-JIS)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 nothing found, 1 findings, 2 a file could not be read or the findings not written.\n";

int report_unreadable(const char* name, const char* reason) {
    console_printf(stderr, "quarn-check: %s: cannot be read: %s\n", name, reason);
    return STATUS_TROUBLE;
}

// Checks one data file and returns its status.
int check_one(const char* name, bool utf8) {
    FindingSink out;
    open_finding_file(out, stdout, utf8);
    if (std::strcmp(name, "-") == 0) {
        std::string bytes;
        read_as_bytes(stdin);
        errno = 0;
        if (!read_whole_stream(stdin, bytes))
            return report_unreadable(STDIN_NAME, errno != 0 ? std::strerror(errno) : "read error");
        check_data_memory(bytes.data(), bytes.size(), STDIN_NAME, out);
        return out.count > 0 ? STATUS_FINDINGS : STATUS_CLEAN;
    }
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        // Windows refuses to open a directory at all; POSIX opens it, and the next test tells.
        const int error = errno;
        return report_unreadable(name, is_directory(name) ? "it is a directory" : std::strerror(error));
    }
    if (is_directory(name)) {
        std::fclose(file);
        return report_unreadable(name, "it is a directory");
    }
    errno = 0;
    const bool read = check_data_file(file, name, out);
    const int error = errno;
    std::fclose(file);
    if (!read) return report_unreadable(name, error != 0 ? std::strerror(error) : "read error");
    return out.count > 0 ? STATUS_FINDINGS : STATUS_CLEAN;
}

// True when everything written to standard output so far has reached it.
bool output_written() {
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

int report_output_error(int error) {
    console_printf(stderr, "quarn-check: cannot write the findings: %s\n",
                   error != 0 ? std::strerror(error) : "write error");
    return STATUS_TROUBLE;
}

}  // namespace

int main(int argc, char** argv) {
    int encoding = 0;  // 0: as the terminal shows, 1: Shift-JIS, 2: UTF-8
    int first = 1;
    for (; first < argc; ++first) {
        const char* argument = argv[first];
        if (std::strcmp(argument, "--") == 0) {
            ++first;
            break;
        }
        if (std::strcmp(argument, "--help") == 0) {
            console_puts(USAGE, stdout);
            console_puts(HELP, stdout);
            return output_written() ? STATUS_CLEAN : report_output_error(errno);
        }
        if (std::strcmp(argument, "--version") == 0) {
            console_printf(stdout, "quarn-check (quarn) %s\n", VERSION_TEXT);
            return output_written() ? STATUS_CLEAN : report_output_error(errno);
        }
        if (std::strcmp(argument, "--encoding=sjis") == 0) {
            encoding = 1;
        } else if (std::strcmp(argument, "--encoding=utf8") == 0) {
            encoding = 2;
        } else if (argument[0] == '-' && argument[1] != '\0') {
            console_printf(stderr, "quarn-check: unknown option %s\n", argument);
            console_puts(USAGE, stderr);
            return STATUS_TROUBLE;
        } else {
            break;
        }
    }
    if (first >= argc) {
        console_puts(USAGE, stderr);
        return STATUS_TROUBLE;
    }
    const bool utf8 = encoding == 2 || (encoding == 0 && is_terminal(stdout) && locale_wants_utf8());
    int status = STATUS_CLEAN;
    for (int i = first; i < argc; ++i) {
        const int one = check_one(argv[i], utf8);
        if (one > status) status = one;
        errno = 0;
        if (!output_written()) return report_output_error(errno);
    }
    return status;
}
