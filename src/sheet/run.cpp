// The run of quarn-sheet from its command line to its exit status.
#include "sheet.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "../convert/convert.h"
#include "../label/label.h"
#include "../paths/paths.h"
#include "../platform/console.h"
#include "../shell/shell.h"
#include "../textools/textools.h"

#ifndef QUARN_TEMPLATE_DIR
// With no directory given by the build, template_folders sees an empty first character here and
// adds no installed folder.
#define QUARN_TEMPLATE_DIR ""
#endif

namespace fs = std::filesystem;

namespace {

// The three results of a run, named for this file. EXIT_NOT_WRITTEN is returned beside them where
// the output or the tools, rather than the data files or the command line, are the trouble.
constexpr int STATUS_WRITTEN = EXIT_DONE;
constexpr int STATUS_FAILED = EXIT_REFUSED;
constexpr int STATUS_USAGE = EXIT_USAGE;

// The message of --copies spells this limit out as 100, and read_copies accepts at most three
// digits; change all three together.
constexpr int MAX_COPIES = 100;
// Each tape is held whole (about 17 KB) until the document is written; 4000 make 1000 pages.
constexpr std::size_t MAX_TAPES = 4000;
// In mm, and the bound for both --margin and --printable-margin, whose messages spell it out as
// 50.
constexpr double MAX_MARGIN = 50.0;

const char USAGE[] =
    "usage: quarn-sheet [-o OUT.pdf] [--paper a4|letter] [--margin MM] [--template NAME|FILE]\n"
    "                   [--printable-margin MM] [--marks crop|fold|none] [--no-numbers]\n"
    "                   [--no-outline] [--copies N] [--tex] [--tex-time-limit SECONDS]\n"
    "                   DATAFILE...\n";

const char HELP[] =
    "\n"
    "Puts the cards and seals of many cassette data files on few pages: as many as fit on plain\n"
    "paper, or one to a cell of a pre-cut label sheet. Each piece is drawn as quarn draws it.\n"
    "\n"
    "  -o, --output FILE   write FILE (default quarn-sheet.pdf, with --tex quarn-sheet.tex)\n"
    "  --paper a4|letter   the plain paper (default a4)\n"
    "  --margin MM         keep MM free of pieces at the paper's edges (default 5)\n"
    "  --printable-margin MM  ink nothing nearer the edge than MM, where printers cannot print\n"
    "                      (default 4.2); on a template, warn of outlines there\n"
    "  --template NAME     place the pieces in the cells of a template: a bundled one by NAME\n"
    "                      (letter-2x20, a4-6up) or a template file\n"
    "  --marks KIND        crop (marks at the corners), fold (and at the card's folds) or none;\n"
    "                      default crop on plain paper, none on a template\n"
    "  --no-numbers        leave out the tape numbers beside the pieces\n"
    "  --no-outline        leave out the pieces' outlines, for pre-cut stock\n"
    "  --copies N          each tape N times (default 1)\n"
    "  --tex               write only the LaTeX document\n"
    "  --tex-time-limit SECONDS  stop a TeX tool that runs longer (default 60)\n"
    "  -h, --help          show this text;  --version  show the version\n"
    "\n"
    "Exit status: 0 written, 1 a data file that cannot be read or placed, or a sheet that pLaTeX\n"
    "refused (nothing written), 2 a wrong command line or template, a missing TeX tool, or an\n"
    "output that cannot be written or is an input.\n";

const char PROGRAM[] = "quarn-sheet";
// Handed to the shell helpers, so that messages, usage and version come out under one program
// name.
const ShellProgram SHEET = {PROGRAM, USAGE, HELP, CONSOLE_SHIFT_JIS};

// The text goes in as an argument of "%s", so a percent sign in a file name is printed and not
// taken as a format. The leading :: picks the shell's function; without it the call would look to
// this one first.
void say_error(const std::string& text) { ::say_error(SHEET, "%s", text.c_str()); }

// Reads a margin in mm. `margin` may be overwritten even when the answer is false, so a caller
// must drop it then.
bool read_margin(const std::string& text, double& margin) {
    // parse_decimal reads data-file lines, which are shorter than LINE_SIZE; no margin is long.
    if (text.size() > 32) return false;
    std::size_t used = 0;
    margin = parse_decimal(text.c_str(), used);
    // The number has to use up the whole text: "5" passes with 1 of 1 characters used, while "5mm"
    // is refused because its tail is left over. Both ends of the range, 0 and 50, are accepted.
    return used > 0 && used == text.size() && margin >= 0.0 && margin <= MAX_MARGIN;
}

bool read_copies(const std::string& text, int& copies) {
    // Three digits give at most 999, so the sum below cannot overflow an int.
    if (text.empty() || text.size() > 3) return false;
    copies = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // "100" goes 1, 10, 100 and is accepted; "007" ends at 7; "0" and "101" pass the digit
        // test but fail the range test after the loop.
        copies = copies * 10 + (c - '0');
    }
    return copies >= 1 && copies <= MAX_COPIES;
}

// Tells a file from a bundled name by its spelling alone, without looking at the disk. The size
// test wants at least one character before the ending, so ".tpl" by itself counts as a bare name.
bool is_path_like(const std::string& name) {
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
           (name.size() > 4 && name.compare(name.size() - 4, 4, ".tpl") == 0);
}

// Where a template's bare name is looked for: beside the program (its build directory, or an
// installed tree moved elsewhere), then where it was installed.
std::vector<fs::path> template_folders(const char* program) {
    std::vector<fs::path> folders;
    const fs::path self = own_program_path(program);
    // Where the program's own path has no folder part, nothing can be looked up beside it, and the
    // list may even end up empty; load_template then says "no folder".
    if (self.has_parent_path()) {
        folders.push_back(self.parent_path() / "templates");
        folders.push_back(self.parent_path() / ".." / "share" / "quarn" / "templates");
    }
    if (QUARN_TEMPLATE_DIR[0] != '\0') folders.push_back(fs::path(QUARN_TEMPLATE_DIR));
    return folders;
}

// Finds and reads the template; false, with the message said, when there is none or it is wrong.
bool load_template(const std::string& name, const char* program, SheetTemplate& sheet) {
    fs::path path;
    std::error_code error;
    // A path-like name is taken as it stands, so a missing one is reported further down as
    // unreadable and not as an unknown template. A bare name that is a regular file in the current
    // directory wins over a bundled template of that name. The error_code overload keeps a failing
    // lookup from throwing.
    if (is_path_like(name) || fs::is_regular_file(path_from_name(name), error)) {
        path = path_from_name(name);
    } else {
        std::string tried;
        for (const fs::path& folder : template_folders(program)) {
            // The bare name "a4-6up" becomes "a4-6up.tpl" in each folder in turn, and the first
            // regular file found ends the search.
            const fs::path candidate = folder / path_from_name(name + ".tpl");
            if (fs::is_regular_file(candidate, error)) {
                path = candidate;
                break;
            }
            // Collects the folders that were searched in vain, for the message below.
            tried += (tried.empty() ? "" : ", ") + name_from_path(folder);
        }
        if (path.empty()) {
            say_error("no template named \"" + name + "\" (looked in " + (tried.empty() ? "no folder" : tried) +
                      "); give a bundled name such as letter-2x20 or a template file");
            return false;
        }
    }
    const std::string shown = name_from_path(path);
    // A path-like name skipped the regular-file test above and may name a directory, which gets a
    // plainer message here than a failed read would give.
    if (fs::is_directory(path, error)) {
        say_error(shown + ": is a directory, not a template file");
        return false;
    }
    std::string text;
    std::string reason;
    // The size limit keeps a large file given by mistake from being read whole.
    if (!read_whole_file(shown, text, reason, TEMPLATE_MAX_SIZE)) {
        say_error(shown + ": cannot be read: " + reason);
        return false;
    }
    std::string message;
    // The parser gets the shown name for its messages, so its message is printed as it comes,
    // without the program's name in front.
    if (!parse_template(text.data(), text.size(), shown.c_str(), sheet, message)) {
        console_printf(stderr, "%s\n", message.c_str());
        return false;
    }
    return true;
}

// Reads one data file as quarn would; false, with quarn's reason for refusing it, when quarn
// would make no document of it.
bool read_tape(const std::string& name, Tape& tape, std::string& reason) {
    // The name made here is thrown away: the sheet writes no document per tape. It is a test that
    // refuses the names quarn refuses.
    char output_name[NAME_SIZE];
    if (!make_output_name(name.c_str(), output_name, sizeof output_name)) {
        reason = "the name is too long for quarn to name its document";
        return false;
    }
    // Opened and closed at once, just to tell a file that cannot be opened from one that fails
    // while it is being read; the two get different reasons.
    std::FILE* file = open_file_to_read(name.c_str(), reason);
    if (file == nullptr) {
        reason = "cannot be opened: " + reason;
        return false;
    }
    std::fclose(file);
    std::string bytes;
    if (!read_whole_file(name, bytes, reason)) {
        reason = "cannot be read to its end: " + reason;
        return false;
    }
    // A UTF-8 file is read as converted to Shift-JIS, as every companion reads it. Its note is
    // quarn-check's to say, which reads it the same way, or ours where quarn-check is missing.
    const auto taken = std::make_unique<TapeBytes>();
    const bool convertible = take_tape_bytes(bytes, *taken);
    // Kept on the tape because run_sheet needs it later, to give the conversion note itself when
    // no quarn-check is found.
    tape.converted = taken->converted;
    if (!convertible) {
        for (const std::string& line : tape_messages(name_in_utf8(name), *taken)) console_utf8_puts((line + "\n").c_str(), stderr);
        reason = "UTF-8 text that does not convert to Shift-JIS";
        return false;
    }
    // The label is held on the heap while its data and geometry are copied into the tape; it is
    // released when the function returns.
    const auto label = std::make_unique<Label>();
    read_label_bytes(taken->bytes, *label);
    // The name is kept as it was given. Later messages print it, and said_unsafe opens the file
    // again by it.
    tape.name = name;
    tape.data = label->data;
    tape.geometry = label->geometry;
    return true;
}

// quarn-check's findings are advice: shown, as they come, and the run goes on. False when no
// quarn-check was found to run.
bool show_findings(const char* program, const std::vector<std::string>& files) {
    // Looked for from the folder of the running program. An empty path means none was found, and
    // the caller then gives the conversion notes in its place.
    const fs::path checker = find_quarn_check(own_program_path(program).parent_path());
    if (checker.empty()) return false;
    // Its findings quote the data files' Shift-JIS bytes: in the terminal's encoding, please.
    run_quarn_check(checker, {messages_in_utf8() ? "--encoding=utf8" : "--encoding=sjis"}, files, fs::path(),
                    [](const RunResult& result) {
                        // Output of a checker that did not exit by itself is dropped.
                        // show_findings still returns true in that case, since its answer is about
                        // finding the checker and not about how the run went.
                        if (result.outcome == RunOutcome::exited) console_puts(result.output.c_str(), stderr);
                    });
    return true;
}

// The sheet's document, written whole or not at all by the one writer of the programs' files.
// It is made in memory first, in a buffer grown until the whole document fits.
bool write_document_file(const fs::path& path, OutputName kind, const std::vector<Tape>& tapes,
                         const SheetLayout& layout, const SheetStyle& style, std::string& reason) {
    // One MiB to begin with. A document of 3 MiB fails at 1 and at 2 and fits at 4, being written
    // from its beginning each time with a fresh TexWriter.
    std::vector<char> memory(std::size_t{1} << 20);
    for (;;) {
        TexWriter out;
        open_tex_memory(out, memory.data(), memory.size());
        write_sheet_document(out, tapes, layout, style);
        // The file is touched only once the document is complete in memory, so a full buffer
        // cannot leave part of a document behind. Just memory_used bytes are handed on, not the
        // whole buffer.
        if (!out.memory_full) {
            return write_whole_file(name_from_path(path), std::string(memory.data(), out.memory_used), kind, reason);
        }
        memory.resize(memory.size() * 2);
    }
}


// A cell whose outline a printer would clip: the template's line, the cell, and the way out.
void warn_of_clipped_cells(const SheetTemplate& sheet, const SheetLayout& layout, const std::vector<Tape>& tapes,
                           double printable_margin) {
    for (const ClippedCell& c : clipped_cells(sheet, layout, printable_margin)) {
        // c.grid and c.tape count from zero and index the template's grids and the tapes, so
        // `tapes` must be the same list, in the same order, that the layout was made from. The
        // grid's line lets the warning point into the template file.
        const CellGrid& grid = sheet.grids[static_cast<std::size_t>(c.grid)];
        const char* kind = grid.for_cards ? "card" : "seal";
        console_printf(stderr,
                       "%s:%d: warning: %s cell %d (row %d, column %d): the outline of %s's %s lies %.2f mm from "
                       "the paper's edge, inside the %g mm most printers cannot print, and would be clipped; on "
                       "pre-cut stock leave it out with --no-outline, or use a smaller %s\n",
                       sheet.name.c_str(), grid.line, kind, c.number, c.row, c.column,
                       tapes[static_cast<std::size_t>(c.tape)].name.c_str(), grid.for_cards ? "card" : "seal label",
                       c.distance, printable_margin, grid.for_cards ? "card" : "seal");
    }
}

// The sheet's list: each tape's number, as printed beside its pieces, its page and its file.
void list_tapes(const std::vector<Tape>& tapes, const SheetLayout& layout) {
    // Zero stays for a tape that has no piece on any page.
    std::vector<int> pages(tapes.size(), 0);
    // Pages are walked from the last to the first, so the earliest page is written last and stays.
    // A tape with pieces on pages 3 and 1 gets 3 first and then 1, and is listed under page 1.
    for (std::size_t p = layout.pages.size(); p-- > 0;) {
        for (const Piece& piece : layout.pages[p].pieces) pages[static_cast<std::size_t>(piece.tape)] = static_cast<int>(p + 1);
    }
    for (std::size_t t = 0; t < tapes.size(); ++t) {
        // The number is the place in `tapes` plus one, so each copy has a line and a number of its
        // own.
        console_printf(stdout, "%4d  page %d  %s\n", static_cast<int>(t + 1), pages[t], tapes[t].name.c_str());
    }
}

// The piece that a line of the sheet's document belongs to, from the comment before it.
std::string piece_at_line(const fs::path& document, int line_number) {
    std::ifstream in(document, std::ios::binary);
    std::string line;
    std::string piece;
    // Reads up to and including the wanted line and remembers the latest marker passed. The
    // markers are comments in the document, so this search depends on write_sheet_document's
    // wording of them.
    for (int n = 1; n <= line_number && std::getline(in, line); ++n) {
        // substr(2) drops the "% ", so what remains begins with "Tape" and can go into a message
        // as it is.
        if (line.rfind("% Tape ", 0) == 0) piece = line.substr(2);
        // A new page ends the piece before it; otherwise an error in the page's own set-up would
        // be blamed on the last piece of the previous page.
        if (line.rfind("% Page ", 0) == 0) piece.clear();
    }
    while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.pop_back();
    // Empty when the line lies before the first piece of its page, or when the document cannot be
    // opened; the caller then names no piece.
    return piece;
}

// Finds the line number in TeX's error text, which gives it as "l.42" at the start of a line.
// Returns 0 when there is none.
int tex_error_line(const std::string& error) {
    std::size_t at = 0;
    while ((at = error.find("l.", at)) != std::string::npos) {
        // Both conditions are needed: "l." also turns up inside ordinary words and at the end of
        // sentences. It must stand at the start of the text or after a newline, and a digit must
        // follow; "\nl.42 \\foo" gives 42, as atoi stops at the space.
        if ((at == 0 || error[at - 1] == '\n') && at + 2 < error.size() && error[at + 2] >= '0' && error[at + 2] <= '9') {
            return std::atoi(error.c_str() + at + 2);
        }
        at += 2;
    }
    return 0;
}

// Says that `step` was stopped at a limit, or its DVI file refused, naming the data file that
// asked for the special (and its line) where one of `tapes` holds it. False when it was neither.
bool said_unsafe(const TexStep& step, const std::vector<Tape>& tapes) {
    // An ordinary TeX error is neither of the two, and typeset goes on to report it by its own
    // branches.
    if (step.limit == RunLimit::none && !step.refused) return false;
    if (!step.refused) {
        std::string error = step.error;
        while (!error.empty() && error.back() == '\n') error.pop_back();
        // The newlines at the end were taken off above, so that the rest of the sentence follows
        // on the same line.
        say_error(error + "; nothing written: " + limit_advice(step.limit, "--tex-time-limit"));
        return true;
    }
    // The file that holds the special's text, else the first that holds the command's name.
    std::string where;
    // Two whole passes over the tapes: the exact text is looked for in all files before the bare
    // command name is tried in any. In a single pass, an early file that merely uses the command
    // could be blamed for a later one.
    for (const bool or_command : {false, true}) {
        for (const Tape& tape : tapes) {
            std::string bytes, reason;
            // Once a place is found, the remaining turns are skipped before anything is read. A
            // file that can no longer be read is passed over, since it is only being searched for
            // a better message.
            if (!where.empty() || !read_whole_file(tape.name, bytes, reason)) continue;
            const int line = data_line_with_special(bytes, or_command ? std::string() : step.refused_special, or_command);
            // Line numbers count from 1 here; 0 or less means the file does not hold it.
            if (line > 0) where = tape.name + ":" + std::to_string(line);
        }
    }
    const std::string text = describe_refusal(step) + "; nothing written. Take the TeX command out of the data file.";
    // With no file found the message comes from the program; otherwise it starts with file and
    // line.
    if (where.empty()) say_error(text);
    else say(SHEET, "%s: error: %s", where.c_str(), text.c_str());
    return true;
}

// Sets the sheet in a temporary directory and moves to `output` only after both TeX tools have
// succeeded. Missing tools and files that cannot be written give EXIT_NOT_WRITTEN; a sheet that
// the tools refuse gives STATUS_FAILED.
int typeset(const std::string& output, OutputName kind, const std::vector<Tape>& tapes, const SheetLayout& layout,
            const SheetStyle& style, unsigned time_limit) {
    const fs::path platex = find_tex_tool(TexTool::platex);
    const fs::path dvipdfmx = find_tex_tool(TexTool::dvipdfmx);
    // Both tools are looked for before any work is done, so a missing dvipdfmx is not discovered
    // after platex has run.
    for (const auto& [tool, path] : {std::pair{TexTool::platex, platex}, std::pair{TexTool::dvipdfmx, dvipdfmx}}) {
        if (path.empty()) {
            say_error(missing_tool_message(tool, is_windows_host()) + " Or write the LaTeX document with --tex.");
            return EXIT_NOT_WRITTEN;
        }
    }
    // Set before the directory exists, so that an interrupt is noted and the function returns
    // normally, letting `work` clean up.
    catch_interrupts();
    // Lives until this function returns. The PDF has to be put in its place before that, and
    // piece_at_line has to read the document while the directory is still there.
    TemporaryDirectory work;
    std::string reason;
    if (!work.create("quarn-sheet", reason)) {
        say_error("cannot make a temporary directory: " + reason);
        return EXIT_NOT_WRITTEN;
    }
    const fs::path document = work.path() / "sheet.tex";
    if (!write_document_file(document, OutputName::made_up, tapes, layout, style, reason)) {
        say_error("cannot write the sheet's document in " + name_from_path(work.path()) + ": " + reason);
        return EXIT_NOT_WRITTEN;
    }
    // No font check: a sheet's fonts are a label's.
    const TypesetResult typeset =
        typeset_document({platex, dvipdfmx, find_tex_tool(TexTool::kpsewhich), fs::path()}, work.path(), "sheet.tex",
                         sheet_paper_sizes(layout), time_limit);
    // Asked to stop: the temporary directory goes with `work`, and the shell learns why.
    if (interrupting_signal() != 0) return exit_for_signal(interrupting_signal());
    // Null when no step stopped. Limits and refusals are handled before the general failures
    // below, which would otherwise report them as plain TeX errors without the advice or the data
    // file's name.
    const TexStep* stopped = typeset.stopped_step();
    if (stopped != nullptr && said_unsafe(*stopped, tapes)) return STATUS_FAILED;
    if (typeset.stopped == TypesetStop::platex) {
        // A line of 0 means that TeX named none, and the message then leaves out the piece.
        const int line = tex_error_line(typeset.platex.error);
        const std::string piece = line > 0 ? piece_at_line(document, line) : std::string();
        say_error("platex failed on the sheet" + (piece.empty() ? std::string() : " in " + piece) +
                  "; nothing written:");
        console_puts(typeset.platex.error.c_str(), stderr);
        return STATUS_FAILED;
    }
    const bool utf8 = messages_in_utf8();
    // Said before dvipdfmx's own failure is looked at, so the warnings are shown in either case.
    for (const GlyphWarning& warning : typeset.dvipdfmx.glyph_warnings) {
        say(SHEET, "warning: %s", describe_glyph_warning(warning, utf8).c_str());
    }
    if (typeset.stopped == TypesetStop::dvipdfmx) {
        say_error("dvipdfmx failed on the sheet; nothing written:");
        console_puts(typeset.dvipdfmx.error.c_str(), stderr);
        return STATUS_FAILED;
    }
    // The first step that touches the user's output; every return above leaves it as it was.
    if (!put_typeset_pdf(typeset, output, kind, reason)) {
        say_error(output + ": " + reason);
        return EXIT_NOT_WRITTEN;
    }
    return STATUS_WRITTEN;
}

}  // namespace

// Fills `options` from the arguments alone, without opening a file. On false, `error` holds the
// reason and the options may be half filled.
bool parse_sheet_options(const std::vector<std::string>& arguments, SheetOptions& options, std::string& error) {
    // Starts from the defaults, so nothing is left over from an earlier use of the same object.
    options = SheetOptions{};
    // Makes the handler of an option without a value. It keeps a reference to the field, so the
    // table must not outlive `options`. The comma expression stores the value and then returns
    // true, even where the value stored is false, as for --no-numbers.
    const auto flag = [](bool& field, bool value) {
        return [&field, value](const std::string&, std::string&) { return field = value, true; };
    };
    const std::vector<ShellOption> table = {
        {'\0', "tex", false, flag(options.tex_only, true)},
        {'\0', "no-numbers", false, flag(options.numbered, false)},
        {'\0', "no-outline", false, flag(options.outlined, false)},
        {'o', "output", true,
         [&](const std::string& value, std::string& why) {
             options.output = value;
             // The handlers fill `why` before testing the value, so the reason is ready when they
             // return false.
             why = "the output needs a name";
             return !value.empty();
         }},
        {'\0', "paper", true,
         [&](const std::string& value, std::string& why) {
             options.paper = value;
             // Remembered apart from the value: "--paper a4" leaves the same paper as the default,
             // and its clash with --template could not be seen otherwise.
             options.paper_given = true;
             why = "--paper is a4 or letter, not " + value;
             return value == "a4" || value == "letter";
         }},
        {'\0', "margin", true,
         [&](const std::string& value, std::string& why) {
             options.margin_given = true;
             why = "--margin takes a number of mm from 0 to 50, not " + value;
             return read_margin(value, options.margin);
         }},
        {'\0', "printable-margin", true,
         [&](const std::string& value, std::string& why) {
             why = "--printable-margin takes a number of mm from 0 to 50, not " + value;
             return read_margin(value, options.printable_margin);
         }},
        {'\0', "template", true,
         [&](const std::string& value, std::string& why) {
             options.template_name = value;
             why = "--template needs a name or a file";
             return !value.empty();
         }},
        {'\0', "marks", true,
         [&](const std::string& value, std::string& why) {
             options.marks = value;
             why = "--marks is crop, fold or none, not " + value;
             return value == "crop" || value == "fold" || value == "none";
         }},
        {'\0', "tex-time-limit", true,
         [&](const std::string& value, std::string& why) {
             why = "--tex-time-limit takes a whole number of seconds from 1 to " +
                   std::to_string(MAX_TEX_TIME_LIMIT) + ", not " + value;
             return read_tex_time_limit(value, options.tex_time_limit);
         }},
        {'\0', "copies", true,
         [&](const std::string& value, std::string& why) {
             why = "--copies takes a whole number from 1 to 100, not " + value;
             return read_copies(value, options.copies);
         }},
    };
    if (!parse_command_line(table, arguments, options.files, options.help, options.version, error)) return false;
    // Help and version are answered before the checks below, so they need no data file.
    if (options.help || options.version) return true;
    // --printable-margin is left out of this clash on purpose of use: with a template it decides
    // which outlines are warned of.
    if (!options.template_name.empty() && (options.paper_given || options.margin_given)) {
        error = "--paper and --margin do not go with --template: the template gives the paper and its cells";
        return false;
    }
    if (options.files.empty()) {
        error = "no data file given";
        return false;
    }
    return true;
}

// Checks what is cheap first: the command line, the template, then the output's name. After that
// it reads the tapes, places the pieces and writes. Each refusal returns before the output is
// written.
int run_sheet(int argc, char** argv) {
    // argc can be 0, in which case there is no argv[0] to read; the helpers then get a null name.
    const char* program = argc > 0 ? argv[0] : nullptr;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    SheetOptions options;
    std::string error;
    if (!parse_sheet_options(arguments, options, error)) return usage_error(SHEET, error);
    if (options.help) {
        console_puts(USAGE, stdout);
        console_puts(HELP, stdout);
        // Help that could not be written to standard output is a failure and not a success.
        return output_reached(SHEET) ? EXIT_DONE : EXIT_NOT_WRITTEN;
    }
    if (options.version) {
        print_version(SHEET, stdout);
        return output_reached(SHEET) ? EXIT_DONE : EXIT_NOT_WRITTEN;
    }

    // Counted with the copies, before any file is read: 40 files at 100 copies make 4000 and pass,
    // 41 make 4100 and are refused.
    if (options.files.size() * static_cast<std::size_t>(options.copies) > MAX_TAPES) {
        say_error("more than " + std::to_string(MAX_TAPES) + " tapes for one sheet; make several sheets");
        return STATUS_USAGE;
    }
    SheetTemplate sheet;
    const bool on_template = !options.template_name.empty();
    if (on_template && !load_template(options.template_name, program, sheet)) return STATUS_USAGE;

    const std::string output = !options.output.empty() ? options.output
                                                       : options.tex_only ? "quarn-sheet.tex" : "quarn-sheet.pdf";
    // A template file is read too, and a later run would read a file of its name first.
    std::vector<std::string> inputs = options.files;
    if (on_template) inputs.push_back(options.template_name);
    if (const std::string* input = input_written_over(output, inputs)) {
        say(SHEET, "%s",
                       output_is_input_message(output, *input, "name another output file with -o").c_str());
        return EXIT_NOT_WRITTEN;
    }
    // The default name is ours, in a folder that may be shared: what is in its place is left to
    // its owner.
    const OutputName kind = options.output.empty() ? OutputName::made_up : OutputName::user_named;
    // A null pointer means there is no objection. An output the user named with -o is not put to
    // this test.
    if (const char* refusal = kind == OutputName::made_up ? made_output_refusal(output.c_str()) : nullptr) {
        say(SHEET, "%s",
            made_output_message(output, refusal, "name the output with -o to write it there, or remove what is in "
                                                 "its place")
                .c_str());
        return EXIT_NOT_WRITTEN;
    }
    // Every file is read before anything is said about one, so that all refused files are listed.
    std::vector<Tape> read;
    read.reserve(options.files.size());
    bool refused = false;
    for (const std::string& name : options.files) {
        Tape tape;
        std::string reason;
        if (!read_tape(name, tape, reason)) {
            console_printf(stderr, "%s: error: %s\n", name.c_str(), reason.c_str());
            refused = true;
            // The refused tape is not added, but the loop goes on to the next file.
            continue;
        }
        read.push_back(std::move(tape));
    }
    std::vector<std::string> readable;
    for (const Tape& tape : read) readable.push_back(tape.name);
    // Refused files are not handed to the checker. The notes below are given when there was no
    // checker to give them.
    if (!readable.empty() && !show_findings(program, readable)) {
        for (const Tape& tape : read) {
            if (tape.converted) console_utf8_puts((converted_note(name_in_utf8(tape.name)) + "\n").c_str(), stderr);
        }
    }
    // Comes after the findings, so the user sees those on the readable files too. One refused file
    // is enough to stop the sheet.
    if (refused) {
        say(SHEET, "nothing written");
        return STATUS_FAILED;
    }

    std::vector<Tape> tapes;
    tapes.reserve(read.size() * static_cast<std::size_t>(options.copies));
    for (const Tape& tape : read) {
        // Copies stand side by side: files A and B with two copies give A, A, B, B, numbered 1 to
        // 4. Pieces and placement errors refer to tapes by their index in this list.
        for (int c = 0; c < options.copies; ++c) tapes.push_back(tape);
    }
    SheetLayout layout;
    std::vector<PlacementError> errors;
    if (on_template) {
        place_in_template(tapes, sheet, options.printable_margin, layout, errors);
    } else {
        // Width and height in mm.
        const Size paper = options.paper == "letter" ? Size{215.9, 279.4} : Size{210.0, 297.0};
        place_on_paper(tapes, paper, pieces_inset(options.margin, options.printable_margin), options.printable_margin,
                       layout, errors);
    }
    if (!errors.empty()) {
        int last = -1;
        for (const PlacementError& e : errors) {
            // Copies of one tape share its fault: name the file once.
            const std::string& name = tapes[static_cast<std::size_t>(e.tape)].name;
            // Compares with the last file reported, so it relies on the errors of one file's
            // copies following each other. The -1 stands for nothing reported yet.
            if (last >= 0 && tapes[static_cast<std::size_t>(last)].name == name) continue;
            console_printf(stderr, "%s: error: %s\n", name.c_str(), e.reason.c_str());
            last = e.tape;
        }
        say(SHEET, "nothing written");
        return STATUS_FAILED;
    }
    if (on_template) {
        bool cards = false;
        bool seals = false;
        // The conditional picks one of the two variables, and the assignment sets the one picked.
        for (const CellGrid& grid : sheet.grids) (grid.for_cards ? cards : seals) = true;
        if (!cards) say(SHEET, "note: the template has no cells for cards; cards are left out");
        if (!seals) say(SHEET, "note: the template has no cells for seals; seals are left out");
        // With --no-outline there is no outline to clip, so the warning would be pointless.
        if (options.outlined) warn_of_clipped_cells(sheet, layout, tapes, options.printable_margin);
    }
    SheetStyle style{};
    style.numbered = options.numbered;
    style.outlined = options.outlined;
    // A kind given with --marks wins, on a template as well. Without one, plain paper gets crop
    // marks and a template none.
    style.marks = options.marks == "fold"   ? MARKS_FOLD
                           : options.marks == "crop" ? MARKS_CROP
                           : options.marks == "none" ? MARKS_NONE
                           : on_template             ? MARKS_NONE
                                                     : MARKS_CROP;
    if (options.tex_only) {
        std::string reason;
        if (!write_document_file(path_from_name(output), kind, tapes, layout, style, reason)) {
            say_error(output + ": " + reason);
            return EXIT_NOT_WRITTEN;
        }
    } else {
        // A limit of 0 means that none was given, as the option accepts 1 and up; the default is
        // used then.
        const int status = typeset(output, kind, tapes, layout, style,
                                   options.tex_time_limit != 0 ? options.tex_time_limit : DEFAULT_TEX_TIME_LIMIT);
        if (status != STATUS_WRITTEN) return status;
    }
    const int tape_count = static_cast<int>(tapes.size());
    const int page_count = static_cast<int>(layout.pages.size());
    console_printf(stdout, "%s: wrote %s (%d %s on %d %s)\n", PROGRAM, output.c_str(), tape_count,
                   tape_count == 1 ? "tape" : "tapes", page_count, page_count == 1 ? "page" : "pages");
    list_tapes(tapes, layout);
    // The sheet is already in its place here. The status still depends on whether the summary and
    // the list reached standard output.
    return output_reached(SHEET) ? STATUS_WRITTEN : EXIT_NOT_WRITTEN;
}
