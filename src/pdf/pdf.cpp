// quarn-pdf's run: the command line, the programs it runs in their order, the messages and the
// exit status.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "label/label.h"
#include "paths/paths.h"
#include "pdf.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "shell/shell.h"
#include "textools/textools.h"

namespace fs = std::filesystem;

namespace {

constexpr int STATUS_OK = EXIT_DONE;
constexpr int STATUS_FAILED = EXIT_REFUSED;

const char USAGE[] =
    "usage: quarn-pdf [--png] [--tex-time-limit SECONDS] DATAFILE...\n"
    "       quarn-pdf --calibrate [OUTPUT.pdf]\n";
const char HELP[] =
    "\n"
    "Runs quarn on each DATAFILE, typesets the document with platex and dvipdfmx in a temporary\n"
    "directory and writes the PDF beside the data file (TAPE.DAT gives TAPE.tex and TAPE.pdf).\n"
    "A data file in UTF-8 is read as converted to Shift-JIS, as quarn-convert converts it.\n"
    "--png also writes a PNG preview of the labels (TAPE.png).\n"
    "--tex-time-limit SECONDS stops a TeX tool that runs longer (default 60).\n"
    "--calibrate writes a one-page calibration PDF (default: quarn-calibration.pdf) with rulers,\n"
    "the three card outlines and an 80 x 12 mm seal: print it at 100 % and check it with a ruler.\n"
    "-h, --help shows this text, --version the version.\n"
    "\n"
    "Environment: QUARN names the quarn program to use.\n"
    "\n"
    "Exit status: 0 written, 1 a data file that quarn, quarn-convert or pLaTeX refused, 2 a wrong\n"
    "command line, a missing TeX tool or program, or an output that cannot be written.\n";

const ShellProgram PDF = {"quarn-pdf", USAGE, HELP, CONSOLE_SHIFT_JIS};

// The preview: a coarse render finds the ink, the fine one shows it.
constexpr long PREVIEW_DPI = 150;
constexpr long LOW_DPI = 25;

const char DEFAULT_CALIBRATION_NAME[] = "quarn-calibration.pdf";

// What one run needs: the options and the programs found.
struct PdfRun {
    bool png = false;
    bool utf8_console = false;
    unsigned tex_time_limit = DEFAULT_TEX_TIME_LIMIT;
    fs::path own_directory;  // where quarn-pdf itself lies
    TypesetTools tex;  // the typesetting's tools
    fs::path pdftoppm;
    fs::path quarn, quarn_check;
    bool output_not_written = false;  // set once one could not be: the status is then EXIT_NOT_WRITTEN
};

void say(const std::string& text) { ::say(PDF, "%s", text.c_str()); }

// Why standard output could not be written, kept for the end of the run; 0 while it could.
int output_error = 0;

void announce(const std::string& text) {
    errno = 0;
    console_puts(("quarn-pdf: " + text + "\n").c_str(), stdout);
    if (std::fflush(stdout) != 0 && output_error == 0) output_error = errno != 0 ? errno : EIO;
}

// Shows `bytes` (Shift-JIS) on standard error in the console's encoding, as one block ended by
// one line end, with the file name `name` as the console gave it; nothing for an empty text.
void show_console_text(const PdfRun& run, std::string bytes, const std::string& name = "") {
    while (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    if (bytes.empty()) return;
    std::fflush(stdout);
    console_puts((console_text(bytes, run.utf8_console, name) + "\n").c_str(), stderr);
}

// Shows a program's own output (already in the console's encoding) as it is.
void show_output(std::string text) {
    if (text.empty()) return;
    if (text.back() != '\n') text += '\n';
    std::fflush(stdout);
    console_puts(text.c_str(), stderr);
}

bool interrupted() { return interrupting_signal() != 0; }

// Finds the tools every typesetting needs, and pdftoppm for a preview. False, with the
// message given, when one is missing.
bool find_tex_tools(PdfRun& run, bool preview) {
    std::string missing;
    if (find_typeset_tools(run.tex, preview, run.pdftoppm, missing)) return true;
    say(missing);
    return false;
}

// Finds quarn, and quarn-check beside quarn, else on the PATH. False, with the message given,
// when there is no quarn.
bool find_quarn(PdfRun& run) {
    std::string missing;
    if (!find_quarn_program(run.own_directory, run.quarn, missing)) {
        say(missing);
        return false;
    }
    run.quarn_check = find_quarn_check(run.quarn.parent_path());
    return true;
}

// Copies the file `from` to `to` (a name of `kind`), whole or not at all; a failure is said and
// marked in `run`.
bool put_file(PdfRun& run, const fs::path& from, const std::string& to, OutputName kind) {
    std::string reason;
    if (copy_whole_file(name_from_path(from), to, kind, reason)) return true;
    say("cannot write " + to + ": " + reason);
    run.output_not_written = true;
    return false;
}

// Says that `step` was stopped at a limit, or its DVI file refused, naming the data file `data`
// (and the line that asked for the special) or else `document`. False when it was neither.
bool said_unsafe(const TexStep& step, const std::string& data, const std::string& document) {
    if (step.limit == RunLimit::none && !step.refused) return false;
    std::string where = data.empty() ? document : data;
    std::string bytes, reason;
    if (step.refused && !data.empty() && read_whole_file(data, bytes, reason)) {
        const int line = data_line_with_special(bytes, step.refused_special);
        if (line > 0) where += ":" + std::to_string(line);
    }
    say(where + ": error: " + describe_unsafe_step(step, "--tex-time-limit"));
    return true;
}

// Typesets work/label.tex, made for `papers`, into work/label.pdf; on failure says why, naming the document as
// `document` and the data file it came from as `data` (empty for none). `unsafe` is set when
// the run was refused or stopped at a limit, rather than failing as TeX fails.
bool typeset_label(const PdfRun& run, const fs::path& work, const std::vector<PaperSize>& papers,
                   const std::string& document, const std::string& data, bool& unsafe) {
    unsafe = false;
    const TypesetResult typeset = typeset_document(run.tex, work, LABEL_DOCUMENT_NAME, papers, run.tex_time_limit);
    if (interrupted()) return false;
    if (const TexStep* step = typeset.stopped_step()) {
        if (said_unsafe(*step, data, document)) return !(unsafe = true);
        if (typeset.stopped == TypesetStop::platex) {
            say("platex failed on " + document + ":");
            show_console_text(run, step->error);
            return false;
        }
        say("dvipdfmx failed on " + document + ":");
        show_output(step->error);
        if (mentions_missing_font_file(step->run.output))
            say("a Japanese font file is missing: bold (gothic) Japanese needs fonts-ipaexfont-gothic, the rest "
                "fonts-ipaexfont-mincho (Debian packages).");
        return false;
    }
    std::set<std::string> told;
    for (const GlyphWarning& warning : typeset.dvipdfmx.glyph_warnings) {
        const std::string text = describe_glyph_warning(warning, run.utf8_console);
        if (told.insert(text).second) say("warning: " + document + ": " + text);
    }
    if (typeset.unembedded_font) {
        say("warning: a font is not embedded; other machines will print it with a substitute.");
        say("embed the Japanese font with: sudo kanji-config-updmap-sys ipaex (Debian: fonts-ipaexfont-mincho)");
    }
    return true;
}

// Renders work/label.pdf's labels into the PNG `png`, cropped to the ink with a margin.
bool write_preview(PdfRun& run, const fs::path& work, const std::string& png) {
    const RunResult low = run_program({{name_from_path(run.pdftoppm), "-gray", "-aa", "no", "-aaVector", "no", "-r",
                                        std::to_string(LOW_DPI), "-singlefile", "label.pdf", "low"},
                                       work,
                                       scratch_environment(work),
                                       tex_tool_limits(run.tex_time_limit)});
    if (interrupted()) return false;
    std::string bytes, reason;
    GreyImage page;
    if (!succeeded(low) || !read_whole_file(name_from_path(work / "low.pgm"), bytes, reason) || !read_pgm(bytes, page)) {
        show_output(low.output);
        say("pdftoppm could not render the preview.");
        return false;
    }
    PixelBox box;
    if (!preview_box(page, LOW_DPI, PREVIEW_DPI, PREVIEW_MARGIN_MM, box)) {
        say("the page is empty; no preview written.");
        return false;
    }
    const RunResult fine = run_program({{name_from_path(run.pdftoppm), "-png", "-gray", "-r", std::to_string(PREVIEW_DPI),
                                         "-singlefile", "-x", std::to_string(box.x), "-y", std::to_string(box.y),
                                         "-W", std::to_string(box.width), "-H", std::to_string(box.height),
                                         "label.pdf", "preview"},
                                        work,
                                        scratch_environment(work),
                                        tex_tool_limits(run.tex_time_limit)});
    if (interrupted()) return false;
    if (!succeeded(fine)) {
        show_output(fine.output);
        say("pdftoppm could not render the preview.");
        return false;
    }
    if (!put_file(run, work / "preview.png", png, OutputName::made_up)) return false;
    announce("wrote " + png);
    return true;
}

// Where quarn reads the data file from: the file as named, or a Shift-JIS copy made from a
// UTF-8 one.
struct QuarnInput {
    std::string argument;   // what quarn is given
    fs::path directory;     // where it runs; empty: here
    std::string made_tex;   // where quarn writes the document
};

// Converts the UTF-8 data file `data`, read as `bytes`, as every companion reads it, and writes
// the Shift-JIS copy into `work` under its own file name, for quarn to run on. False, with the
// messages shown, when it does not convert or cannot be written.
bool convert_from_utf8(const std::string& data, const std::string& bytes, const fs::path& work, QuarnInput& input) {
    input.argument = name_from_path(path_from_name(data).filename());
    input.directory = work;
    input.made_tex = name_from_path(work / path_from_name(replace_last_three(input.argument, "tex")));
    TapeBytes taken;
    const bool convertible = take_tape_bytes(bytes, taken);
    for (const std::string& line : tape_messages(name_in_utf8(data), taken)) console_utf8_puts((line + "\n").c_str(), stderr);
    if (!convertible) {
        say("could not convert " + data + " from UTF-8; nothing typeset.");
        return false;
    }
    std::string reason;
    if (!write_whole_file(name_from_path(work / path_from_name(input.argument)), taken.bytes, OutputName::made_up,
                          reason)) {
        say("cannot write the Shift-JIS copy of " + data + ": " + reason + "; nothing typeset.");
        return false;
    }
    return true;
}

// Makes work/label.tex with quarn from a copy of the data file, as every typesetting makes it.
// False, with the message said, when it cannot.
bool make_typeset_document(PdfRun& run, const QuarnInput& input, const fs::path& work, const std::string& data) {
    const std::string source = input.directory.empty()
                                   ? input.argument
                                   : name_from_path(input.directory / path_from_name(input.argument));
    const std::string copy = name_from_path(work / TYPESET_DATA_NAME);
    std::string bytes, reason;
    if (!read_whole_file(source, bytes, reason)) {
        say("cannot write " + copy + ": " + reason);
        run.output_not_written = true;
        return false;
    }
    const LabelDocument made = make_label_document(run.quarn, bytes, work);
    if (interrupted()) return false;
    switch (made.failure) {
    case LabelDocumentFailure::none: return true;
    case LabelDocumentFailure::data_not_written:
        say("cannot write " + copy + ": " + made.reason);
        run.output_not_written = true;
        return false;
    case LabelDocumentFailure::quarn_failed:
        say("quarn failed on the copy of " + data + " in the temporary directory:");
        show_console_text(run, made.quarn.output);
        return false;
    case LabelDocumentFailure::not_renamed:
        say("cannot rename the document in the temporary directory: " + made.reason);
        return false;
    }
    return false;
}

// Runs quarn on the data file as the user named it, so that its document goes beside the data
// file (a converted file's document goes there too, as quarn puts it for a Shift-JIS one).
// False, with quarn's messages shown, when it fails.
bool write_document_beside(PdfRun& run, const QuarnInput& input, const std::string& data) {
    const RunResult quarn = run_program({{name_from_path(run.quarn), input.argument}, input.directory, {}});
    if (interrupted()) return false;
    if (!succeeded(quarn)) {
        if (quarn.outcome == RunOutcome::exited) {
            say("quarn failed on " + data + " (exit status " + std::to_string(quarn.status) + "):");
            show_console_text(run, quarn.output, input.argument);
        } else {
            say("quarn failed on " + data + ": " + quarn.reason);
        }
        return false;
    }
    const std::string tex = replace_last_three(data, "tex");
    std::error_code error;
    if (!fs::is_regular_file(path_from_name(input.made_tex), error)) {
        say("quarn wrote no " + tex);
        return false;
    }
    return input.made_tex == tex || put_file(run, input.made_tex, tex, OutputName::made_up);
}

// The whole way from one data file to its PDF (and PNG). False when it failed; what failed
// has been said.
bool typeset_data_file(PdfRun& run, const std::string& data) {
    TemporaryDirectory work;
    std::string reason;
    if (!work.create("quarn-pdf", reason)) {
        say("cannot create a temporary directory.");
        return false;
    }
    QuarnInput input{data, fs::path(), replace_last_three(data, "tex")};
    std::string bytes;
    const bool readable = read_whole_file(data, bytes, reason);
    if (readable && is_utf8_data_file(bytes) && !convert_from_utf8(data, bytes, work.path(), input)) return false;

    if (!run.quarn_check.empty()) {
        // Findings are advice: show them beside the other messages and go on. They quote the
        // data file's own bytes, so they are Shift-JIS like quarn's messages.
        run_quarn_check(run.quarn_check, {}, {input.argument}, input.directory,
                        [&](const RunResult& findings) { show_console_text(run, findings.output, input.argument); });
        if (interrupted()) return false;
    }
    // quarn's own document beside the data file, as quarn writes it. It is written once the run
    // is known not to be refused or stopped at a limit, so that such a run leaves nothing; after
    // a TeX error it is still written, as the document the error's line points into. A file
    // that cannot be read is left to quarn first, which says so in its own words.
    if (!readable && !write_document_beside(run, input, data)) return false;
    bool unsafe = false;
    const bool typeset = make_typeset_document(run, input, work.path(), data) &&
                         typeset_label(run, work.path(), LABEL_DOCUMENT_PAPERS, replace_last_three(data, "tex"), data, unsafe);
    if (interrupted() || unsafe) return false;
    if (readable && !write_document_beside(run, input, data)) return false;
    if (!typeset) return false;
    const std::string pdf = replace_last_three(data, "pdf");
    if (!put_file(run, work.path() / "label.pdf", pdf, OutputName::made_up)) return false;
    announce("wrote " + pdf);
    if (run.png && !write_preview(run, work.path(), replace_last_three(data, "png"))) return false;
    return true;
}

// True, having said so, when a file made from `data` (its document, its PDF, with --png its
// preview) would write over one of the data files named, whether that one can be read or not,
// or when its name holds a link or anything but a regular file: the data file's folder may be
// shared, and what another put there is left as it is.
bool outputs_refused(const PdfRun& run, const std::string& data, const std::vector<std::string>& names) {
    std::vector<std::string> outputs = {replace_last_three(data, "tex"), replace_last_three(data, "pdf")};
    if (run.png) outputs.push_back(replace_last_three(data, "png"));
    for (const std::string& output : outputs) {
        if (const std::string* input = input_written_over(output, names)) {
            say(output_is_input_message(output, *input, "rename the data file, whose name the outputs take"));
            return true;
        }
        if (const char* refusal = made_output_refusal(output.c_str())) {
            say(made_output_message(output, refusal,
                                    "remove what is in its place, or typeset a copy of the data file in a folder "
                                    "of your own"));
            return true;
        }
    }
    return false;
}

// Writes the calibration page to `output`, a name of `kind`.
int calibrate(PdfRun& run, const std::string& output, OutputName kind) {
    if (!find_tex_tools(run, false)) return EXIT_NOT_WRITTEN;
    TemporaryDirectory work;
    std::string reason;
    if (!work.create("quarn-pdf", reason)) {
        say("cannot create a temporary directory.");
        return EXIT_NOT_WRITTEN;
    }
    if (!write_whole_file(name_from_path(work.path() / "label.tex"), calibration_document(), OutputName::made_up,
                          reason)) {
        say("cannot write the calibration document: " + reason);
        return EXIT_NOT_WRITTEN;
    }
    bool unsafe = false;
    if (!typeset_label(run, work.path(), CALIBRATION_PAPERS, "the calibration page", "", unsafe)) return STATUS_FAILED;
    if (!put_file(run, work.path() / "label.pdf", output, kind)) return EXIT_NOT_WRITTEN;
    announce("wrote " + output);
    return STATUS_OK;
}

}  // namespace

int run_quarn_pdf(int argc, char** argv) {
    catch_interrupts();
    PdfRun run;
    bool calibration = false;
    std::vector<std::string> names;
    const std::vector<ShellOption> options = {
        {'\0', "png", false, [&](const std::string&, std::string&) { return run.png = true; }},
        {'\0', "calibrate", false, [&](const std::string&, std::string&) { return calibration = true; }},
        {'\0', "tex-time-limit", true,
         [&](const std::string& value, std::string& error) {
             error = "--tex-time-limit takes a whole number of seconds from 1 to " +
                     std::to_string(MAX_TEX_TIME_LIMIT) + ", not '" + value + "'";
             return read_tex_time_limit(value, run.tex_time_limit);
         }},
    };
    const int early = read_command_line(PDF, options, argc, argv, names);
    if (early != SHELL_GO_ON) return early;
    run.utf8_console = messages_in_utf8();
    run.own_directory = own_program_path(argc > 0 ? argv[0] : nullptr).parent_path();

    int status = STATUS_OK;
    if (calibration) {
        if (run.png) return usage_error(PDF, "--png does not go with --calibrate");
        if (names.size() > 1) return usage_error(PDF, "--calibrate takes at most one output name");
        if (names.empty()) {
            if (const char* refusal = made_output_refusal(DEFAULT_CALIBRATION_NAME)) {
                say(made_output_message(DEFAULT_CALIBRATION_NAME, refusal,
                                        "name the output to write it there, or remove what is in its place"));
                return EXIT_NOT_WRITTEN;
            }
            status = calibrate(run, DEFAULT_CALIBRATION_NAME, OutputName::made_up);
        } else {
            status = calibrate(run, names[0], OutputName::user_named);
        }
    } else {
        if (names.empty()) return usage_error(PDF, "no data file named");
        if (!find_tex_tools(run, run.png) || !find_quarn(run)) return EXIT_NOT_WRITTEN;
        // One PDF for each data file; one that fails does not stop the others.
        for (const std::string& data : names) {
            if (outputs_refused(run, data, names)) {
                status = EXIT_NOT_WRITTEN;
            } else if (!typeset_data_file(run, data) && status == STATUS_OK) {
                status = STATUS_FAILED;
            }
            if (interrupted()) break;
        }
    }
    if (run.output_not_written) status = EXIT_NOT_WRITTEN;
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int error = output_error != 0 ? output_error : errno;
        say(std::string("cannot write to standard output: ") + (error != 0 ? std::strerror(error) : "write error"));
        status = EXIT_NOT_WRITTEN;
    }
    if (interrupted()) return exit_for_signal(interrupting_signal());
    return status;
}
