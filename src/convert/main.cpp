// quarn-convert: turns a UTF-8 text into a quarn data file (CP932, CR LF), or a data file back
// into UTF-8 for editing. Its exit statuses are the shell's: characters that cannot be converted
// and an input that cannot be read are 1, an output not written (or no memory to make it) is 2.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "../paths/paths.h"
#include "../platform/console.h"
#include "../platform/files.h"
#include "../shell/shell.h"
#include "convert.h"
#include "utf8.h"

namespace {

constexpr int STATUS_WRITTEN = EXIT_DONE;
constexpr int STATUS_NOT_CONVERTED = EXIT_REFUSED;
constexpr int STATUS_FILE_ERROR = EXIT_NOT_WRITTEN;

const char USAGE[] = "usage: quarn-convert [--to-utf8] [-f] INPUT [OUTPUT]\n";
const char HELP[] =
    "Converts a UTF-8 text to a quarn data file (Shift-JIS as Microsoft's CP932, CR LF line ends),\n"
    "or with --to-utf8 a data file back to UTF-8 with LF line ends. OUTPUT defaults to INPUT with\n"
    "the extension .DAT (.txt with --to-utf8). - as INPUT reads standard input, as OUTPUT (and by\n"
    "default after an INPUT of -) writes standard output. Characters that Shift-JIS lacks are\n"
    "reported with their line and column, and nothing is written. An existing OUTPUT is replaced\n"
    "only with -f, and then only once the whole conversion has succeeded.\n"
    "\n"
    "  --to-utf8   convert a data file to UTF-8\n"
    "  -f, --force replace an existing OUTPUT\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 written, 1 characters that cannot be converted or an input that cannot be read,\n"
    "2 a wrong command line or an output that cannot be written (or too large for the memory).\n"
    "See quarn-convert(1) for the substitutions.\n";

const ShellProgram CONVERT = {"quarn-convert", USAGE, HELP, CONSOLE_UTF8};

struct Arguments {
    bool to_utf8;
    bool force;
    const char* input;
    const char* output;
};

// Reads the command line into `args`. Returns SHELL_GO_ON to go on, else the status to exit with.
// `args` points into `operands`.
int parse_arguments(int argc, char** argv, Arguments& args, std::vector<std::string>& operands) {
    args = Arguments{false, false, nullptr, nullptr};
    const std::vector<ShellOption> options = {
        {'\0', "to-utf8", false, [&](const std::string&, std::string&) { return args.to_utf8 = true; }},
        {'f', "force", false, [&](const std::string&, std::string&) { return args.force = true; }},
    };
    const int early = read_command_line(CONVERT, options, argc, argv, operands);
    if (early != SHELL_GO_ON) return early;
    if (operands.empty()) return usage_error(CONVERT, "no input named");
    if (operands.size() > 2) return usage_error(CONVERT, "more than an input and an output named");
    args.input = operands[0].c_str();
    if (operands.size() > 1) args.output = operands[1].c_str();
    return SHELL_GO_ON;
}

void print_messages(const std::string& shown_input, const ConvertResult& result) {
    for (const ConvertMessage& m : result.messages) {
        const char* kind = m.error ? "error" : "warning";
        if (m.column > 0) {
            console_utf8_printf(stderr, "%s:%ld:%ld: %s: %s\n", shown_input.c_str(), m.line, m.column,
                                kind, m.text.c_str());
        } else {
            console_utf8_printf(stderr, "%s:%ld: %s: %s\n", shown_input.c_str(), m.line, kind,
                                m.text.c_str());
        }
    }
    // The rest only counted, as "N more errors", "N more warnings" or both.
    const long more_errors = result.unlisted_errors, more_warnings = result.unlisted_warnings;
    if (more_errors == 0 && more_warnings == 0) return;
    std::string more;
    if (more_errors > 0) more += std::to_string(more_errors) + (more_errors == 1 ? " more error" : " more errors");
    if (more_errors > 0 && more_warnings > 0) more += " and ";
    if (more_warnings > 0)
        more += std::to_string(more_warnings) + (more_warnings == 1 ? " more warning" : " more warnings");
    say(CONVERT, "%s: %s, not listed; the first %lu are above",
        shown_input.c_str(), more.c_str(), static_cast<unsigned long>(MESSAGE_LIMIT));
}

// A hint when the input seems to be in the other encoding already.
void print_other_encoding(bool to_utf8, const std::string& shown_input, const std::string& bytes,
                          WideEncoding result_wide) {
    if (result_wide != NOT_WIDE) return;  // its own error says what it is
    if (to_utf8) {
        if (looks_like_utf8(bytes.data(), bytes.size())) {
            say(CONVERT, "%s looks like UTF-8 already", shown_input.c_str());
        }
        return;
    }
    // Valid UTF-8 is what this direction reads, even where its bytes happen to be CP932 pairs too
    // (an emoji's four bytes are two of them): its errors are characters without a Shift-JIS form.
    if (looks_like_utf8(bytes.data(), bytes.size())) return;
    bool beyond_ascii = false;
    for (const char byte : bytes) beyond_ascii = beyond_ascii || static_cast<unsigned char>(byte) >= 0x80;
    ConvertResult as_data_file;
    if (beyond_ascii && convert_to_utf8(bytes, as_data_file)) {
        say(CONVERT, "%s reads as Shift-JIS (CP932): it looks like a data file already", shown_input.c_str());
    }
}

// The name that stands for standard input as INPUT and standard output as OUTPUT, as in every
// program of the family that takes files.
const char STANDARD_STREAM[] = "-";
const char STDIN_NAME[] = "(standard input)";
const char STDOUT_NAME[] = "(standard output)";

bool is_standard_stream(const std::string& name) {
    return name == STANDARD_STREAM;
}

// Reads the INPUT `name` (standard input for "-") into `bytes`. False, with the reason, when it
// cannot be read.
bool read_input(const char* name, std::string& bytes, std::string& reason) {
    if (!is_standard_stream(name)) return read_whole_file(name, bytes, reason);
    read_as_bytes(stdin);
    errno = 0;
    if (read_whole_stream(stdin, bytes)) return true;
    reason = errno != 0 ? std::strerror(errno) : "read error";
    return false;
}

// Writes `bytes` to standard output as they are. False, with the reason, when they cannot be.
bool write_standard_output(const std::string& bytes, std::string& reason) {
    write_as_bytes(stdout);
    errno = 0;
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    reason = errno != 0 ? std::strerror(errno) : "write error";
    return false;
}

// Converts as the command line says. Returns the exit status.
int run(const Arguments& args) {
    const bool from_stdin = is_standard_stream(args.input);
    // A filter: standard input goes to standard output unless an OUTPUT is named.
    const std::string output = args.output != nullptr ? args.output
                               : from_stdin        ? std::string(STANDARD_STREAM)
                                                   : default_output_name(args.input, args.to_utf8 ? ".txt" : ".DAT");
    const bool to_stdout = is_standard_stream(output);
    const std::string shown_input = from_stdin ? STDIN_NAME : name_in_utf8(args.input);
    const std::string shown_output = to_stdout ? STDOUT_NAME : name_in_utf8(output);

    std::string bytes, reason;
    if (!read_input(args.input, bytes, reason)) {
        say(CONVERT, "%s: cannot be read: %s", shown_input.c_str(), reason.c_str());
        return EXIT_REFUSED;
    }
    if (!from_stdin && !to_stdout && input_written_over(output, {args.input}) != nullptr) {
        say(CONVERT, "%s",
            output_is_input_message(name_in_utf8(output), name_in_utf8(args.input), "name another output file")
            .c_str());
        return EXIT_NOT_WRITTEN;
    }
    ConvertResult result;
    const bool converted = args.to_utf8 ? convert_to_utf8(bytes, result) : convert_to_data_file(bytes, result);
    print_messages(shown_input, result);
    if (!converted) {
        print_other_encoding(args.to_utf8, shown_input, bytes, result.wide);
        say(CONVERT, "%ld error%s: %s not written", result.errors,
            result.errors == 1 ? "" : "s", shown_output.c_str());
        return STATUS_NOT_CONVERTED;
    }
    if (to_stdout) {
        if (write_standard_output(result.output, reason)) return STATUS_WRITTEN;
        say(CONVERT, "%s: cannot be written: %s", STDOUT_NAME, reason.c_str());
        return STATUS_FILE_ERROR;
    }
    // A default name is one of ours, beside the input in what may be a shared folder.
    const OutputName kind = args.output != nullptr ? OutputName::user_named : OutputName::made_up;
    const char* refusal = kind == OutputName::made_up ? made_output_refusal(output.c_str()) : nullptr;
    if (refusal != nullptr) {
        say(CONVERT, "%s",
            made_output_message(name_in_utf8(output), refusal, "name the output file to write it there").c_str());
        return STATUS_FILE_ERROR;
    }
    // A file of the user's own (the text that a data file was made from) is never lost unasked.
    std::string existing, unread;
    if (!args.force && name_exists(output) && !(read_whole_file(output, existing, unread) && existing == result.output)) {
        say(CONVERT, "%s exists already: it is left as it was; give -f (--force) to replace it, or name another "
                     "output file",
            name_in_utf8(output).c_str());
        return STATUS_FILE_ERROR;
    }
    if (!write_whole_file(output, result.output, kind, reason)) {
        say(CONVERT, "%s: cannot be written: %s; it is left as it was",
            name_in_utf8(output).c_str(), reason.c_str());
        return STATUS_FILE_ERROR;
    }
    return STATUS_WRITTEN;
}

}  // namespace

int main(int argc, char** argv) {
    ignore_file_size_signal();
    // Memory grows with the input alone, but an input larger than the memory there is still
    // runs out of it: a message and the status of a file that cannot be read, never an abort.
    // The output is written only after the conversion, so nothing is written then.
    Arguments args{false, false, nullptr, nullptr};
    std::vector<std::string> operands;
    std::string failure;
    try {
        const int early = parse_arguments(argc, argv, args, operands);
        if (early != SHELL_GO_ON) return early;
        return run(args);
    } catch (const std::bad_alloc&) {
        failure = "not enough memory to convert it";
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unexpected failure";
    }
    say(CONVERT, "%s: %s; nothing written",
        args.input != nullptr ? name_in_utf8(args.input).c_str() : "(no input)", failure.c_str());
    return STATUS_FILE_ERROR;
}
