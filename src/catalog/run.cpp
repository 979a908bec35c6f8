// quarn-catalog's run: the command line, the messages and the exit status.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "catalog.h"
#include "label/label.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/shell.h"

namespace fs = std::filesystem;

namespace {

// Turns a command line into a catalogue page, a CSV file or both, and into one exit status. The
// arguments are parsed into a CatalogRun and expanded into a list of data file names, and the
// outputs are checked against that list before any tape is loaded. A tape that fails to load is
// reported and skipped, so the outputs hold the rest and the status becomes STATUS_LEFT_OUT.
// Failure to write an output ends the run with STATUS_FAILED, whatever the status was until then.
constexpr int STATUS_OK = EXIT_DONE;
constexpr int STATUS_LEFT_OUT = EXIT_REFUSED;
constexpr int STATUS_FAILED = EXIT_NOT_WRITTEN;

const char DEFAULT_PAGE_NAME[] = "catalog.html";

const char USAGE[] = "usage: quarn-catalog [-r] [-o OUT.html] [--csv OUT.csv [--tracks]] DATAFILE|DIRECTORY...\n";
const char HELP[] =
    "Writes a catalogue of the tapes whose data files are named, read as quarn reads them: one web page\n"
    "(a single file that needs nothing else) with a row per tape, a filter box and sortable columns,\n"
    "and with --csv a spreadsheet file. A directory stands for the data files in it (names ending in\n"
    ".dat in any letter case), with -r also for those in its subdirectories. The PNG preview and the\n"
    "PDF that quarn-pdf writes beside a data file are linked from its row.\n"
    "\n"
    "  -o, --output OUT.html  write the page to OUT.html (default: catalog.html, unless only --csv\n"
    "                         is given)\n"
    "  --csv OUT.csv          write the catalogue as CSV (UTF-8 with a byte order mark), a row per tape\n"
    "  --tracks               with --csv: a row per track instead\n"
    "  -r, --recursive        search directories' subdirectories too\n"
    "  -h, --help             show this text\n"
    "  --version              show the version\n"
    "\n"
    "Says on standard output what it wrote (\"quarn-catalog: wrote catalog.html (12 tapes)\").\n"
    "\n"
    "Exit status: 0 written, 1 written without a data file that cannot be read (named on standard\n"
    "error), 2 an output that cannot be written or is an input, or a wrong command line.\n";

const ShellProgram CATALOG = {"quarn-catalog", USAGE, HELP, CONSOLE_UTF8};

struct CatalogRun {
    bool recursive = false;
    bool per_track = false;
    std::string page;   // empty: no page
    OutputName page_kind = OutputName::user_named;  // made_up for the default page
    std::string csv;    // empty: no CSV
    std::vector<std::string> arguments;
};

// The messages are UTF-8, the file names in them as name_in_utf8 gives them.
void say(const std::string& text) { ::say(CATALOG, "%s", text.c_str()); }

// Reads the command line into `run`. Returns SHELL_GO_ON to go on, else the status to exit with.
int parse_arguments(int argc, char** argv, CatalogRun& run) {
    bool page_named = false;
    const auto file_name = [](std::string& into, const char* what) {
        return [&into, what](const std::string& value, std::string& error) {
            into = value;
            error = std::string(what) + " needs a file name";
            return !value.empty();
        };
    };
    const std::vector<ShellOption> options = {
        {'r', "recursive", false, [&](const std::string&, std::string&) { return run.recursive = true; }},
        {'\0', "tracks", false, [&](const std::string&, std::string&) { return run.per_track = true; }},
        {'o', "output", true,
         [&](const std::string& value, std::string& error) {
             page_named = true;
             return file_name(run.page, "--output")(value, error);
         }},
        {'\0', "csv", true, file_name(run.csv, "--csv")},
    };
    const int early = read_command_line(CATALOG, options, argc, argv, run.arguments);
    if (early != SHELL_GO_ON) return early;
    if (run.arguments.empty()) return usage_error(CATALOG, "no data file named");
    if (run.per_track && run.csv.empty()) return usage_error(CATALOG, "--tracks goes with --csv");
    if (!page_named && run.csv.empty()) {
        run.page = DEFAULT_PAGE_NAME;
        run.page_kind = OutputName::made_up;
    }
    if (!run.page.empty() && !run.csv.empty() &&
        (run.page == run.csv || names_same_file(run.page.c_str(), run.csv.c_str()))) {
        return usage_error(CATALOG, "the page and the CSV file must be two files");
    }
    return SHELL_GO_ON;
}

void report_left_out(const std::string& name, const LoadFailure& failure) {
    std::string where = name_in_utf8(name);
    if (failure.line > 0) where += ":" + std::to_string(failure.line);
    if (failure.line > 0 && failure.column > 0) where += ":" + std::to_string(failure.column);
    say(where + ": error: " + failure.reason + "; left out of the catalogue");
}

// True, having said so, when an output named on the command line would write over one of the
// data files found, whether it can be read or not.
bool output_over_data_file(const CatalogRun& run, const std::vector<std::string>& names) {
    for (const std::string* output : {&run.page, &run.csv}) {
        // An empty name means that this output was not asked for, so there is nothing to compare.
        if (output->empty()) continue;
        if (const std::string* input = input_written_over(*output, names)) {
            say(output_is_input_message(name_in_utf8(*output), name_in_utf8(*input),
                                        "name another output file with -o or --csv"));
            return true;
        }
    }
    return false;
}

// True, having said so, when the default page's name holds a link or anything but a regular
// file: a folder being catalogued may be someone else's, and so may what is in it.
bool default_page_refused(const CatalogRun& run) {
    if (run.page_kind != OutputName::made_up) return false;
    const char* refusal = made_output_refusal(run.page.c_str());
    if (refusal == nullptr) return false;
    say(made_output_message(name_in_utf8(run.page), refusal,
                            "name the page with -o to write it there, or remove what is in its place"));
    return true;
}

// Writes `bytes` to `name` whole or not at all, and says so on standard output, as quarn-pdf
// and quarn-sheet say what they wrote: "quarn-catalog: wrote catalog.html (12 tapes)".
bool write_output(const std::string& name, const std::string& bytes, OutputName kind, std::size_t tapes) {
    std::string reason;
    if (write_whole_file(name, bytes, kind, reason)) {
        const std::string count = std::to_string(tapes) + (tapes == 1 ? " tape" : " tapes");
        console_utf8_puts(("quarn-catalog: wrote " + name_in_utf8(name) + " (" + count + ")\n").c_str(), stdout);
        return true;
    }
    say(name_in_utf8(name) + ": error: cannot be written: " + reason);
    return false;
}

}  // namespace

int run_quarn_catalog(int argc, char** argv) {
    CatalogRun run;
    const int parsed = parse_arguments(argc, argv, run);
    if (parsed != SHELL_GO_ON) return parsed;

    int status = STATUS_OK;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, LoadFailure>> failures;
    for (const std::string& argument : run.arguments) find_data_files(argument, run.recursive, names, failures);
    // Nothing is read, and nothing written, when an output is one of the inputs.
    if (output_over_data_file(run, names) || default_page_refused(run)) return EXIT_NOT_WRITTEN;
    for (const auto& failure : failures) {
        say(name_in_utf8(failure.first) + ": error: " + failure.second.reason);
        status = STATUS_LEFT_OUT;
    }
    std::vector<Tape> tapes;
    tapes.reserve(names.size());
    for (const std::string& name : names) {
        Tape tape;
        LoadFailure failure;
        if (load_tape(name, tape, failure)) {
            if (tape.from_utf8) console_utf8_puts((converted_note(name_in_utf8(name)) + "\n").c_str(), stderr);
            tapes.push_back(std::move(tape));
        } else {
            report_left_out(name, failure);
            status = STATUS_LEFT_OUT;
        }
    }
    if (names.empty()) say("warning: no data files found; the catalogue is empty");

    if (!run.page.empty()) {
        fs::path directory = path_from_name(run.page).parent_path();
        if (directory.empty()) directory = ".";
        if (!write_output(run.page, catalogue_page(tapes, directory), run.page_kind, tapes.size())) return STATUS_FAILED;
    }
    if (!run.csv.empty() &&
        !write_output(run.csv, catalogue_csv(tapes, run.per_track), OutputName::user_named, tapes.size()))
        return STATUS_FAILED;
    return output_reached(CATALOG) ? status : STATUS_FAILED;
}
