// quarn-check: reports the traps in cassette data files before quarn turns them into a label,
// or with --times each side's playing time and the tape it fits. Exit status 0 when nothing was
// found (every side fits), 1 when something was (a side that does not or may not fit), 2 when a
// file cannot be read, an option is wrong or the output cannot be written.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../datafile/datafile.h"
#include "../label/label.h"
#include "../platform/files.h"
#include "../paths/paths.h"
#include "../platform/console.h"
#include "check.h"
#include "times.h"

namespace {

constexpr int STATUS_CLEAN = 0;
constexpr int STATUS_FINDINGS = 1;
constexpr int STATUS_TROUBLE = 2;

const char USAGE[] =
    "usage: quarn-check [--encoding=sjis|utf8] [--tape Cnn] [--leader SECONDS] DATAFILE...\n"
    "       quarn-check --times [--format table|tsv] [--tape Cnn] [--leader SECONDS] DATAFILE...\n";
const char HELP[] =
    "Reports the traps in quarn data files: lines that quarn reads otherwise than they look, values\n"
    "that do not mean what they seem, texts that LaTeX will not print as meant. Each finding is a\n"
    "line \"FILE:LINE: warning: MESSAGE\" on standard output. A DATAFILE of - is standard input.\n"
    "\n"
    "  --encoding=sjis   quote the data file's texts in Shift-JIS, as the file has them\n"
    "  --encoding=utf8   quote them in UTF-8\n"
    "                    (default: UTF-8 on a terminal whose locale is UTF-8, else Shift-JIS)\n"
    "  --times           show each side's playing time, its untimed lines and the tape it fits\n"
    "  --format FORMAT   the --times report as a table (the default) or as tsv for scripts\n"
    "  --tape Cnn        measure the sides against this tape (C60: 30 minutes a side); without\n"
    "                    it a \"% tape: Cnn\" comment line names the tape, and --times chooses the\n"
    "                    shortest of C46 C54 C60 C64 C74 C90 C100 C120 that both sides fit\n"
    "  --leader SECONDS  the blank leader at the start of each side (default: 10)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "A track's time is written at the end of its line (\"Highway Star 6:08\") or of its inline\n"
    "comment (\"Interlude % 0:45\"); man quarn-check tells which forms count.\n"
    "\n"
    "Exit status: 0 nothing found (with --times: every side fits), 1 findings (a side that does not\n"
    "or may not fit), 2 a file could not be read, a wrong option, or the output not written.\n";

int report_unreadable(const char* name, const char* reason) {
    console_printf(stderr, "quarn-check: %s: cannot be read: %s\n", name, reason);
    return STATUS_TROUBLE;
}

// Opens the data file `name` for reading as bytes. Returns STATUS_CLEAN with `file` open, or
// STATUS_TROUBLE once the reason is reported.
int open_named_file(const char* name, std::FILE*& file) {
    file = std::fopen(name, "rb");
    if (file == nullptr) {
        // Windows refuses to open a directory at all; POSIX opens it, and the next test tells.
        const int error = errno;
        return report_unreadable(name, is_directory(name) ? "it is a directory" : std::strerror(error));
    }
    if (is_directory(name)) {
        std::fclose(file);
        return report_unreadable(name, "it is a directory");
    }
    return STATUS_CLEAN;
}

// Reads the whole data file `name` ("-" for standard input) into `bytes`. Returns STATUS_CLEAN, or
// STATUS_TROUBLE once the reason is reported.
int read_named_file(const char* name, std::string& bytes) {
    std::FILE* file = stdin;
    if (std::strcmp(name, "-") == 0) {
        read_as_bytes(stdin);
        name = STDIN_NAME;
    } else if (open_named_file(name, file) != STATUS_CLEAN) {
        return STATUS_TROUBLE;
    }
    errno = 0;
    const bool read = read_whole_stream(file, bytes);
    const int error = errno;
    if (file != stdin) std::fclose(file);
    if (!read) return report_unreadable(name, error != 0 ? std::strerror(error) : "read error");
    return STATUS_CLEAN;
}

// Reads the data file `name` ("-" for standard input) as every companion takes it: a UTF-8 text
// converted to Shift-JIS, said in a note on standard error, or refused with the conversion's
// errors. Returns STATUS_CLEAN with its Shift-JIS bytes in `taken`, STATUS_FINDINGS for a
// refused text, STATUS_TROUBLE for a file that cannot be read.
int take_named_file(const char* name, TapeBytes& taken) {
    std::string bytes;
    if (read_named_file(name, bytes) != STATUS_CLEAN) return STATUS_TROUBLE;
    const bool convertible = take_tape_bytes(bytes, taken);
    const std::string shown = std::strcmp(name, "-") == 0 ? std::string(STDIN_NAME) : name_in_utf8(name);
    for (const std::string& line : tape_messages(shown, taken)) console_utf8_puts((line + "\n").c_str(), stderr);
    return convertible ? STATUS_CLEAN : STATUS_FINDINGS;
}

// Checks one data file and returns its status.
int check_one(const char* name, bool utf8, const TapeChoice& tape) {
    FindingSink out;
    open_finding_file(out, stdout, utf8);
    TapeBytes taken;
    const int status = take_named_file(name, taken);
    if (status != STATUS_CLEAN) return status;
    const bool named_file = std::strcmp(name, "-") != 0;
    check_data_bytes(taken.bytes, named_file ? name : STDIN_NAME, named_file, out, tape);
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

// The --times report on the data files `names`: the table or the tab-separated values on standard
// output once every file is read, a "% tape:" line that names no tape as a warning on standard
// error. Returns the exit status.
int report_times(char** names, int count, const TapeChoice& tape, bool tsv, bool utf8) {
    std::vector<TimesRow> rows;
    int status = STATUS_CLEAN;
    const std::unique_ptr<TimedLabel> label(new TimedLabel());
    for (int i = 0; i < count; ++i) {
        TapeBytes taken;
        const int taken_status = take_named_file(names[i], taken);
        if (taken_status != STATUS_CLEAN) {
            status = std::max(status, taken_status);
            continue;
        }
        const char* name = std::strcmp(names[i], "-") == 0 ? STDIN_NAME : names[i];
        read_timed_memory(taken.bytes.data(), taken.bytes.size(), *label);
        FindingList findings;
        check_tape_line(findings, label->notes);
        FindingSink warnings;
        open_finding_file(warnings, stderr, utf8);
        write_findings(findings, name, warnings);
        add_times_rows(rows, name, *label, tape);
    }
    if (tsv) {
        write_times_tsv(stdout, rows);
    } else {
        write_times_table(stdout, rows);
    }
    if (!output_written()) return report_output_error(errno);
    if (status == STATUS_CLEAN && !all_sides_fit(rows)) status = STATUS_FINDINGS;
    return status;
}

// The value of the option `name` in `argv[index]`: "--name=VALUE", or "--name" and VALUE in the
// next argument (then `index` moves on to it). Null when the argument is not this option;
// `missing` is set when it is, but without a value.
const char* option_value(char** argv, int argc, int& index, const char* name, bool& missing) {
    const char* argument = argv[index];
    const std::size_t length = std::strlen(name);
    missing = false;
    if (std::strncmp(argument, name, length) != 0) return nullptr;
    if (argument[length] == '=') return argument + length + 1;
    if (argument[length] != '\0') return nullptr;
    if (index + 1 >= argc) {
        missing = true;
        return nullptr;
    }
    return argv[++index];
}

int report_bad_option(const char* option, const char* wanted) {
    console_printf(stderr, "quarn-check: %s needs %s\n", option, wanted);
    console_puts(USAGE, stderr);
    return STATUS_TROUBLE;
}

// The seconds of a --leader value: 0 to 3600 in plain digits; -1 for anything else.
long leader_seconds(const char* text) {
    long seconds = 0;
    int digits = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || ++digits > 4) return -1;
        seconds = seconds * 10 + (*p - '0');
    }
    return digits > 0 && seconds <= 3600 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int encoding = 0;  // 0: as the terminal shows, 1: Shift-JIS, 2: UTF-8
    bool times = false;
    const char* format = nullptr;
    TapeChoice tape = NO_TAPE_CHOICE;
    int first = 1;
    for (; first < argc; ++first) {
        const char* argument = argv[first];
        bool missing = false;
        const char* value;
        if ((value = option_value(argv, argc, first, "--tape", missing)) != nullptr || missing) {
            tape.minutes = value != nullptr ? read_tape_name(value) : 0;
            if (tape.minutes == 0) return report_bad_option("--tape", "a tape such as C60");
            continue;
        }
        if ((value = option_value(argv, argc, first, "--leader", missing)) != nullptr || missing) {
            tape.leader_seconds = value != nullptr ? leader_seconds(value) : -1;
            if (tape.leader_seconds < 0) return report_bad_option("--leader", "the seconds of the leader, 0 to 3600");
            continue;
        }
        if ((value = option_value(argv, argc, first, "--format", missing)) != nullptr || missing) {
            if (value == nullptr || (std::strcmp(value, "table") != 0 && std::strcmp(value, "tsv") != 0))
                return report_bad_option("--format", "table or tsv");
            format = value;
            continue;
        }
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
        if (std::strcmp(argument, "--times") == 0) {
            times = true;
        } else if (std::strcmp(argument, "--encoding=sjis") == 0) {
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
    if (first >= argc || (format != nullptr && !times)) {
        if (first < argc) console_puts("quarn-check: --format goes with --times\n", stderr);
        console_puts(USAGE, stderr);
        return STATUS_TROUBLE;
    }
    if (times) {
        const bool tsv = format != nullptr && std::strcmp(format, "tsv") == 0;
        const bool utf8 = encoding == 2 || (encoding == 0 && is_terminal(stderr) && locale_wants_utf8());
        return report_times(argv + first, argc - first, tape, tsv, utf8);
    }
    const bool utf8 = encoding == 2 || (encoding == 0 && is_terminal(stdout) && locale_wants_utf8());
    int status = STATUS_CLEAN;
    for (int i = first; i < argc; ++i) {
        const int one = check_one(argv[i], utf8, tape);
        if (one > status) status = one;
        errno = 0;
        if (!output_written()) return report_output_error(errno);
    }
    return status;
}
