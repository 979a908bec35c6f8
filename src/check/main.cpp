// quarn-check: reports the traps in cassette data files before quarn turns them into a label,
// or with --times each side's playing time and the tape it fits. Its exit statuses are the
// shell's: findings (a side that does not or may not fit) and a file that cannot be read are 1.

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
#include "../shell/shell.h"
#include "check.h"
#include "times.h"

namespace {

constexpr int STATUS_CLEAN = EXIT_DONE;
constexpr int STATUS_FINDINGS = EXIT_FINDINGS;
constexpr int STATUS_UNREADABLE = EXIT_REFUSED;

const char USAGE[] =
    "usage: quarn-check [--encoding sjis|utf8] [--tape Cnn] [--leader SECONDS] DATAFILE...\n"
    "       quarn-check --times [--format table|tsv] [--tape Cnn] [--leader SECONDS] DATAFILE...\n";
const char HELP[] =
    "Reports the traps in quarn data files: lines that quarn reads otherwise than they look, values\n"
    "that do not mean what they seem, texts that LaTeX will not print as meant. Each finding is a\n"
    "line \"FILE:LINE: warning: MESSAGE\" on standard output. A DATAFILE of - is standard input.\n"
    "\n"
    "  --encoding sjis   quote the data file's texts in Shift-JIS, as the file has them\n"
    "  --encoding utf8   quote them in UTF-8\n"
    "                    (default: UTF-8 when the locale is UTF-8, else Shift-JIS)\n"
    "  --times           show each side's playing time, its untimed lines and the tape it fits\n"
    "  --format FORMAT   the --times report as a table (the default) or as tsv for scripts\n"
    "  --tape Cnn        measure the sides against this tape (C60: 30 minutes a side); without\n"
    "                    it a \"% tape: Cnn\" comment line names the tape, and --times chooses the\n"
    "                    shortest of C46 C54 C60 C64 C74 C90 C100 C120 that both sides fit\n"
    "  --leader SECONDS  the blank leader at the start of each side (default: 10)\n"
    "  -h, --help        show this help\n"
    "  --version         show the version\n"
    "\n"
    "A track's time is written at the end of its line (\"Highway Star 6:08\") or of its inline\n"
    "comment (\"Interlude % 0:45\"); man quarn-check tells which forms count.\n"
    "\n"
    "Exit status: 0 nothing found (with --times: every side fits), 1 findings (a side that does not\n"
    "or may not fit) or a file that could not be read, 2 a wrong command line or the output not\n"
    "written.\n";

const ShellProgram CHECK = {"quarn-check", USAGE, HELP, CONSOLE_SHIFT_JIS};

int report_unreadable(const char* name, const char* reason) {
    say(CHECK, "%s: cannot be read: %s", name, reason);
    return STATUS_UNREADABLE;
}

// Opens the data file `name` for reading as bytes. Returns STATUS_CLEAN with `file` open, or
// STATUS_UNREADABLE once the reason is reported.
int open_named_file(const char* name, std::FILE*& file) {
    std::string reason;
    file = open_file_to_read(name, reason);
    return file != nullptr ? STATUS_CLEAN : report_unreadable(name, reason.c_str());
}

// Reads the whole data file `name` ("-" for standard input) into `bytes`. Returns STATUS_CLEAN, or
// STATUS_UNREADABLE once the reason is reported.
int read_named_file(const char* name, std::string& bytes) {
    std::FILE* file = stdin;
    if (std::strcmp(name, "-") == 0) {
        read_as_bytes(stdin);
        name = STDIN_NAME;
    } else if (open_named_file(name, file) != STATUS_CLEAN) {
        return STATUS_UNREADABLE;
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
// errors. Returns STATUS_CLEAN with its Shift-JIS bytes in `taken`, else STATUS_UNREADABLE (a
// refused input) once the reason is reported.
int take_named_file(const char* name, TapeBytes& taken) {
    std::string bytes;
    if (read_named_file(name, bytes) != STATUS_CLEAN) return STATUS_UNREADABLE;
    const bool convertible = take_tape_bytes(bytes, taken);
    const std::string shown = std::strcmp(name, "-") == 0 ? std::string(STDIN_NAME) : name_in_utf8(name);
    for (const std::string& line : tape_messages(shown, taken)) console_utf8_puts((line + "\n").c_str(), stderr);
    return convertible ? STATUS_CLEAN : STATUS_UNREADABLE;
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
    say(CHECK, "cannot write the findings: %s", error != 0 ? std::strerror(error) : "write error");
    return EXIT_NOT_WRITTEN;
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
            status = taken_status;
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
    int encoding = 0;  // 0: as the locale says, 1: Shift-JIS, 2: UTF-8
    bool times = false;
    std::string format;
    TapeChoice tape = NO_TAPE_CHOICE;
    const std::vector<ShellOption> options = {
        {'\0', "tape", true,
         [&](const std::string& value, std::string& error) {
             tape.minutes = read_tape_name(value.c_str());
             error = "--tape needs a tape such as C60, not '" + value + "'";
             return tape.minutes != 0;
         }},
        {'\0', "leader", true,
         [&](const std::string& value, std::string& error) {
             tape.leader_seconds = leader_seconds(value.c_str());
             error = "--leader needs the seconds of the leader, 0 to 3600, not '" + value + "'";
             return tape.leader_seconds >= 0;
         }},
        {'\0', "format", true,
         [&](const std::string& value, std::string& error) {
             format = value;
             error = "--format needs table or tsv, not '" + value + "'";
             return value == "table" || value == "tsv";
         }},
        {'\0', "encoding", true,
         [&](const std::string& value, std::string& error) {
             encoding = value == "sjis" ? 1 : value == "utf8" ? 2 : -1;
             error = "--encoding needs sjis or utf8, not '" + value + "'";
             return encoding > 0;
         }},
        {'\0', "times", false, [&](const std::string&, std::string&) { return times = true; }},
    };
    std::vector<std::string> operands;
    const int early = read_command_line(CHECK, options, argc, argv, operands);
    if (early != SHELL_GO_ON) return early;
    if (!format.empty() && !times) return usage_error(CHECK, "--format goes with --times");
    if (operands.empty()) return usage_error(CHECK, "no data file named");
    std::vector<char*> names;
    for (std::string& name : operands) names.push_back(&name[0]);
    if (times) {
        const bool tsv = format == "tsv";
        const bool utf8 = encoding == 2 || (encoding == 0 && messages_in_utf8());
        return report_times(names.data(), static_cast<int>(names.size()), tape, tsv, utf8);
    }
    const bool utf8 = encoding == 2 || (encoding == 0 && messages_in_utf8());
    int status = STATUS_CLEAN;
    for (char* name : names) {
        const int one = check_one(name, utf8, tape);
        if (one > status) status = one;
        errno = 0;
        if (!output_written()) return report_output_error(errno);
    }
    return status;
}
