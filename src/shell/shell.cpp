/*
 * Turns a program's arguments into option calls and operands, and gives its messages one form and
 * one encoding. read_command_line is the way in: it parses, then either prints help, a version or
 * a usage error and returns an exit status, or returns SHELL_GO_ON so that the caller runs on. The
 * parser itself prints nothing and hands its error back as text. Printing goes through put, which
 * picks the console call by the program's code page, and output_reached tells whether standard
 * output took what was written to it.
 */
#include "shell/shell.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "datafile/version.h"
#include "platform/files.h"

namespace {

const ShellOption* find_long(const std::vector<ShellOption>& table, const std::string& name) {
    for (const ShellOption& option : table)
        if (option.long_name != nullptr && name == option.long_name) return &option;
    return nullptr;
}

const ShellOption* find_short(const std::vector<ShellOption>& table, char name) {
    for (const ShellOption& option : table)
        if (option.short_name != '\0' && option.short_name == name) return &option;
    return nullptr;
}

// The text of `format` and `args`, as vsnprintf makes it.
std::string formatted(const char* format, std::va_list args) {
    // The first vsnprintf uses up `args`, so the second needs a copy taken before it. The first
    // only measures; a negative length, from a format that fails, ends as an empty text.
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The size passed counts the terminating zero, which falls on the one the string already keeps
    // after its last character. With size() alone the last character would be cut off.
    if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

void put(const ShellProgram& program, std::FILE* stream, const std::string& text) {
    if (program.code_page == CONSOLE_UTF8) {
        console_utf8_puts(text.c_str(), stream);
    } else {
        console_puts(text.c_str(), stream);
    }
}

// One message on standard error: the program's name, `head`, the formatted text. Standard
// output goes first, so that the two stay in order on one terminal.
void say_line(const ShellProgram& program, const std::string& head, const char* format, std::va_list args) {
    std::fflush(stdout);
    put(program, stderr, std::string(program.name) + ": " + head + formatted(format, args) + "\n");
}

// An argument as the messages show it: on Windows the command line's code page is not the
// messages', so a UTF-8 program shows it converted.
std::string shown(const ShellProgram& program, const std::string& argument) {
    return program.code_page == CONSOLE_UTF8 ? name_in_utf8(argument) : argument;
}

}  // namespace

bool parse_command_line(const std::vector<ShellOption>& table, const std::vector<std::string>& arguments,
                        std::vector<std::string>& operands, bool& help, bool& version, std::string& error) {
    operands.clear();
    help = false;
    version = false;
    bool only_operands = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument is an operand too, being under two characters like "-".
        if (only_operands || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            only_operands = true;
            continue;
        }
        std::string spelled = argument;
        std::string value;
        bool attached = false;
        const ShellOption* option = nullptr;
        if (argument[1] == '-') {
            // The first "=" splits: "--out=a=b" gives the spelling "--out" and the value "a=b".
            // "--out=" attaches an empty value, which still counts as given.
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                spelled = argument.substr(0, equals);
                value = argument.substr(equals + 1);
                attached = true;
            }
            const std::string name = spelled.substr(2);
            if (name == "help" || name == "version") {
                if (attached) {
                    error = spelled + " takes no value";
                    return false;
                }
                (name == "help" ? help : version) = true;
                continue;
            }
            option = find_long(table, name);
        } else if (argument.size() == 2) {
            // Tested before the table is searched, so a table entry for 'h' would not be reached;
            // "help" and "version" are taken the same way above.
            if (argument[1] == 'h') {
                help = true;
                continue;
            }
            option = find_short(table, argument[1]);
        }
        // Still null for a name the table lacks, and for one dash with several letters: "-oFILE"
        // is neither split into option and value nor read as a group of flags.
        if (option == nullptr) {
            error = "unknown option " + spelled;
            return false;
        }
        if (!option->takes_value && attached) {
            error = spelled + " takes no value";
            return false;
        }
        if (option->takes_value && !attached) {
            if (i + 1 >= arguments.size()) {
                error = spelled + " needs a value";
                return false;
            }
            // The next argument is the value whatever it looks like, even "--" or another option.
            // The increment keeps the loop from reading it a second time.
            value = arguments[++i];
        }
        // `take` acts while the line is still being read, so the options before a wrong one have
        // already had their effect when this returns false.
        if (!option->take(value, error)) return false;
    }
    error.clear();
    return true;
}

int read_command_line(const ShellProgram& program, const std::vector<ShellOption>& table, int argc, char** argv,
                      std::vector<std::string>& operands) {
    // With argc 3 the range runs from argv + 1 to argv + 3, two arguments; with argc 0 it is
    // empty, not one that starts past its own end.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    bool help = false, version = false;
    std::string error;
    // A wrong argument wins over --help and --version, even when they stand before it.
    if (!parse_command_line(table, arguments, operands, help, version, error))
        return usage_error(program, shown(program, error));
    if (help) {
        put(program, stdout, program.usage);
        put(program, stdout, program.help);
        return output_reached(program) ? EXIT_DONE : EXIT_NOT_WRITTEN;
    }
    if (version) {
        print_version(program, stdout);
        return output_reached(program) ? EXIT_DONE : EXIT_NOT_WRITTEN;
    }
    return SHELL_GO_ON;
}

int usage_error(const ShellProgram& program, const std::string& text) {
    std::fflush(stdout);
    // `text` is printed as it comes, so the caller converts it to the program's code page first,
    // as read_command_line does with `shown`.
    put(program, stderr, std::string(program.name) + ": error: " + text + "\n");
    put(program, stderr, program.usage);
    put(program, stderr, std::string("Try '") + program.name + " --help' for more.\n");
    return EXIT_USAGE;
}

void say(const ShellProgram& program, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    say_line(program, "", format, args);
    va_end(args);
}

void say_error(const ShellProgram& program, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    say_line(program, "error: ", format, args);
    va_end(args);
}

void say_warning_at(const ShellProgram& program, const char* file, long line, const char* format, ...) {
    // "A.DAT" and 12 make "A.DAT:12"; a negative line, like 0, leaves the name alone.
    const std::string where = line > 0 ? std::string(file) + ":" + std::to_string(line) : std::string(file);
    std::va_list args;
    va_start(args, format);
    say_line(program, where + ": warning: ", format, args);
    va_end(args);
}

void print_version(const ShellProgram& program, std::FILE* stream) {
    put(program, stream, std::string(program.name) + " (quarn) " + VERSION_TEXT + "\n");
}

bool output_reached(const ShellProgram& program) {
    // Cleared so that a leftover errno is not reported as the cause. The flush can succeed
    // although an earlier write failed; ferror still remembers that, and the message then falls
    // back to "write error".
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    const int error = errno;
    say_error(program, "cannot write to standard output: %s", error != 0 ? std::strerror(error) : "write error");
    return false;
}
