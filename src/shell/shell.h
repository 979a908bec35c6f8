// The companion programs' command-line shell (quarn-check, quarn-convert, quarn-pdf,
// quarn-sheet, quarn-catalog, quarn-import, quarn-studio; quarn itself keeps its own console):
// what an exit status means, how a command line is read from a table of options, what
// -h/--help, --version and a wrong option print, and the form of every message. What an option
// does and what a run says stay with each program; how a text reaches the console (its
// encoding) is the console module's.
//
// Exit status, the same in every companion program:
//   0  done
//   1  done with findings, or an input refused (a data file that cannot be read or converted,
//      a document pLaTeX stops on); what was refused is named on standard error
//   2  a usage error (a wrong option or value, no file named), or an output that could not be
//      written (nothing half-written is left)
//   128 + the signal  stopped by an interrupt
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FINDINGS = 1;
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NOT_WRITTEN = 2;
// The status of a run stopped by `signal`.
constexpr int exit_for_signal(int signal) { return 128 + signal; }

// read_command_line's answer when the run goes on.
constexpr int SHELL_GO_ON = -1;

// One companion program as its messages name it.
struct ShellProgram {
    const char* name;    // "quarn-pdf"
    const char* usage;   // the usage lines, "usage: NAME ...\n" and more, each ending in "\n"
    const char* help;    // the rest of --help, after the usage lines
    unsigned code_page;  // the messages' encoding: CONSOLE_SHIFT_JIS or CONSOLE_UTF8
};

// One option of a program's table. `take` gets the value (empty for a flag) and returns false
// with `error` set to one sentence ("--tape needs a tape such as C60") when it is wrong.
struct ShellOption {
    char short_name;        // 'o' for -o; '\0' for none
    const char* long_name;  // "output" for --output; nullptr for none
    bool takes_value;
    std::function<bool(const std::string& value, std::string& error)> take;
};

// Reads `arguments` (without the program's name) by `table`, calling each option's `take` in
// the order given (a repeated option each time), and the operands into `operands`: after "--"
// every argument, and "-" anywhere. -h/--help and --version set `help` and `version`. Returns
// false with `error` set ("unknown option --x", "--tape needs a value") at the first wrong one.
bool parse_command_line(const std::vector<ShellOption>& table, const std::vector<std::string>& arguments,
                        std::vector<std::string>& operands, bool& help, bool& version, std::string& error);

// The whole start of a run: parses argv by `table`; prints --help (usage and help) or --version
// ("NAME (quarn) VERSION") on standard output, or a usage error on standard error. Returns
// SHELL_GO_ON with `operands` set, or the exit status to end with.
int read_command_line(const ShellProgram& program, const std::vector<ShellOption>& table, int argc, char** argv,
                      std::vector<std::string>& operands);

// Prints "NAME: error: TEXT", the usage lines and "Try 'NAME --help' for more." on standard
// error; returns EXIT_USAGE.
int usage_error(const ShellProgram& program, const std::string& text);

// The messages on standard error, each one line: "NAME: TEXT", "NAME: error: TEXT" and
// "NAME: FILE:LINE: warning: TEXT" (no line number when `line` is 0).
void say(const ShellProgram& program, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say_error(const ShellProgram& program, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say_warning_at(const ShellProgram& program, const char* file, long line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Prints "NAME (quarn) VERSION" on `stream`.
void print_version(const ShellProgram& program, std::FILE* stream);

// True when everything written to standard output has reached it; else, having said so,
// false (the run's status is then EXIT_NOT_WRITTEN).
bool output_reached(const ShellProgram& program);
