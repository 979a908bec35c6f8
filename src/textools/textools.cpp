// The TeX tools' calls and the reading of what they print.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "convert/utf8.h"
#include "font_map.h"
#include "paths/paths.h"
#include "platform/files.h"
#include "textools.h"

namespace fs = std::filesystem;

// The name serves both as the program to search for in find_tex_tool and as the word shown in
// messages. With no default label, a compiler can warn when a new tool is given no case here.
const char* tex_tool_name(TexTool tool) {
    switch (tool) {
    case TexTool::platex: return "platex";
    case TexTool::dvipdfmx: return "dvipdfmx";
    case TexTool::pdftoppm: return "pdftoppm";
    case TexTool::pdffonts: return "pdffonts";
    case TexTool::kpsewhich: return "kpsewhich";
    }
    return "";
}

// Gives the bin folders that exist below `root`, newest year first, for find_tex_tool to hand on
// as extra places to search. A root that is missing or cannot be read gives an empty list and no
// exception.
std::vector<fs::path> tex_live_windows_folders(const fs::path& root) {
    std::vector<std::string> years;
    std::error_code error;
    // The forms taking an error code do not throw; a failure halfway ends the loop and keeps the
    // years found until then.
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string year = it->path().filename().string();
        // "2023" passes, "texmf-local" does not. With the length fixed at four digits, sorting the
        // names as text is the same as sorting them as numbers.
        if (year.size() == 4 && std::all_of(year.begin(), year.end(),
                                            [](char c) { return c >= '0' && c <= '9'; }))
            years.push_back(year);
    }
    // Sorting through reverse iterators leaves the vector in descending order: 2021, 2023 becomes
    // 2023, 2021.
    std::sort(years.rbegin(), years.rend());
    std::vector<fs::path> folders;
    // bin\windows since TeX Live 2023; bin\win32 and bin\win64 before.
    static const char* const BIN_FOLDERS[] = {"windows", "win32", "win64"};
    for (const std::string& year : years)
        for (const char* bin : BIN_FOLDERS) {
            // For the root C:\texlive and the year 2023 the first candidate is
            // C:\texlive\2023\bin\windows. One year can contribute several folders, and all of
            // them come before those of an older year.
            fs::path folder = root / year / "bin" / bin;
            if (fs::is_directory(folder, error)) folders.push_back(folder);
        }
    return folders;
}

// An empty path means the tool was not found, which is what callers test. The TeX Live folders are
// looked up on Windows only; elsewhere the extra list stays empty.
fs::path find_tex_tool(TexTool tool) {
    std::vector<fs::path> tex_live;
    if (is_windows_host()) {
        const char* drive = std::getenv("SystemDrive");
        // The backslash matters: "C:" alone means the current directory of that drive, "C:\" its
        // root.
        tex_live = tex_live_windows_folders(path_from_name(std::string(drive ? drive : "C:") + "\\") / "texlive");
    }
    return find_program(tex_tool_name(tool), tex_live);
}

// The system is a parameter and not asked for here, so either wording can be had on any host;
// find_typeset_tools passes is_windows_host().
std::string missing_tool_message(TexTool tool, bool windows) {
    if (windows) {
        switch (tool) {
        case TexTool::platex:
        case TexTool::dvipdfmx:
        case TexTool::kpsewhich:
            return std::string(tex_tool_name(tool)) +
                   " not found. Install TeX Live for Windows (https://tug.org/texlive/) with its Japanese "
                   "collection (collection-langjapanese), and have its bin\\windows folder on the PATH.";
        case TexTool::pdftoppm:
            return "pdftoppm not found, needed for --png. Install the Poppler tools for Windows and put their "
                   "folder on the PATH.";
        case TexTool::pdffonts:
            return "pdffonts not found. Install the Poppler tools for Windows and put their folder on the PATH.";
        }
        return "";
    }
    switch (tool) {
    case TexTool::platex:
        return "platex not found. Install the Japanese LaTeX system (Debian: apt-get install "
               "texlive-lang-japanese fonts-ipaexfont-mincho).";
    case TexTool::dvipdfmx:
        return "dvipdfmx not found (Debian: texlive-binaries, installed with texlive-lang-japanese).";
    case TexTool::kpsewhich:
        return "kpsewhich not found (Debian: texlive-binaries, installed with texlive-lang-japanese).";
    case TexTool::pdftoppm:
        return "pdftoppm not found, needed for --png (Debian: apt-get install poppler-utils).";
    case TexTool::pdffonts:
        return "pdffonts not found (Debian: apt-get install poppler-utils).";
    }
    return "";
}

// Only the time varies between calls. The rest is fixed for every tool: 1 GiB of memory, 256 MiB
// for a written file, 8 MiB of captured output.
ProcessLimits tex_tool_limits(unsigned time_seconds) {
    ProcessLimits limits;
    limits.time_seconds = time_seconds;
    limits.memory_bytes = 1ULL << 30;
    limits.file_bytes = 256ULL << 20;
    limits.output_bytes = std::size_t{8} << 20;
    return limits;
}

// Accepts plain digits from 1 to MAX_TEX_TIME_LIMIT; a sign, a blank or a fraction is refused,
// while leading zeros pass ("007" is 7). `seconds` is left alone on failure.
bool read_tex_time_limit(const std::string& text, unsigned& seconds) {
    // At most five digits means at most 99999, so the sum below cannot overflow and needs no check
    // of its own.
    if (text.empty() || text.size() > 5) return false;
    unsigned long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value < 1 || value > MAX_TEX_TIME_LIMIT) return false;
    seconds = static_cast<unsigned>(value);
    return true;
}

// Points a program's temporary files into `directory`, under the variable names used on Unix
// (TMPDIR) and Windows (TEMP, TMP).
std::vector<EnvironmentSetting> scratch_environment(const fs::path& directory) {
    std::error_code error;
    // The program runs inside that directory, so a relative name would be taken from there: "work"
    // would come to mean work/work. If no absolute path can be made, the name is used as given.
    const fs::path full = fs::absolute(directory, error);
    const std::string name = name_from_path(error ? directory : full);
    return {{"TMPDIR", name}, {"TEMP", name}, {"TMP", name}};
}

// Only builds the call; nothing is started. Other functions edit the argument list by position:
// the program must stay first and the document last, since make_preamble_format inserts before the
// last argument and start_platex_ahead right after the first.
ProgramRun platex_run(const fs::path& platex, const fs::path& directory, const std::string& tex_name,
                      const ProcessLimits& limits) {
    ProgramRun run;
    run.limits = limits;
    // Nonstop mode keeps TeX from waiting at a prompt for an answer, and -halt-on-error ends the
    // run at the first error instead of going on with a damaged page.
    run.arguments = {name_from_path(platex), "-kanji=sjis", "-no-shell-escape", "-interaction=nonstopmode",
                     "-halt-on-error", tex_name};
    run.directory = directory;
    // The environment variable, not -no-guess-input-enc: TeX Live 2022 knows no such option
    // and says so, while both read the variable silently. openout_any=p is TeX Live's default,
    // set here so that a site's texmf.cnf cannot open writing up either.
    run.environment = {{"guess_input_kanji_encoding", "0"}, {"openin_any", "p"}, {"openout_any", "p"}};
    for (const EnvironmentSetting& setting : scratch_environment(directory)) run.environment.push_back(setting);
    return run;
}

// Starts platex before the document's name is handed over, so that its loading time overlaps with
// other work. The run then waits at the \read until typeset_with_platex, given `started` as its
// `ahead`, sends the name. `tex_name` must be the same in both calls, as the job name is fixed
// here.
bool start_platex_ahead(const fs::path& platex, const fs::path& directory, const std::string& tex_name,
                        unsigned time_seconds, StartedProgram& started, std::string& reason, const fs::path& format) {
    // TeX loads its format only once it has its first line, so the first line is on the command
    // line: it reads the document's name from the terminal (our pipe; a read that nonstop mode
    // forbids, so it reads in scroll mode), then typesets that document in nonstop mode as
    // platex_run does, under the job name the document gives it there. The DVI file is the same.
    static const char FIRST_LINE[] = "\\scrollmode\\read-1to\\quarndocument\\nonstopmode\\input\\quarndocument";
    // FIRST_LINE stands where platex_run expects a file name; TeX takes an argument beginning with
    // a backslash as its first input line.
    ProgramRun run = platex_run(platex, directory, FIRST_LINE, tex_tool_limits(time_seconds));
    // "label.tex" gives "label". A name of four characters or fewer is kept whole, so ".tex" does
    // not become an empty job name.
    const std::string stem = tex_name.size() > 4 && tex_name.compare(tex_name.size() - 4, 4, ".tex") == 0
                                 ? tex_name.substr(0, tex_name.size() - 4)
                                 : tex_name;
    // The first line sets the interaction mode itself, so that option's place is used for the job
    // name. With it the log and the DVI file get the names built from `stem`, under which the
    // later steps look for them.
    for (std::string& argument : run.arguments)
        if (argument == "-interaction=nonstopmode") argument = "-jobname=" + stem;
    // An empty `format` leaves platex with its own format. Otherwise the option goes right after
    // the program, ahead of all the others.
    if (!format.empty()) run.arguments.insert(run.arguments.begin() + 1, "-fmt=" + name_from_path(format));
    return start_program(run, started, reason);
}

namespace {

const char BEGIN_DOCUMENT[] = "\\begin{document}";

// Where the line "\begin{document}" (with a CR before its LF, or none) begins in `document`,
// or npos.
std::size_t begin_document_at(const std::string& document) {
    // Looks at whole lines only: a "\begin{document}" that is indented, follows a '%' or has text
    // after it does not match. On a last line without LF, `end` becomes the document's size and
    // the next `at` lies beyond it, which ends the loop.
    std::size_t at = 0;
    while (at < document.size()) {
        std::size_t end = document.find('\n', at);
        if (end == std::string::npos) end = document.size();
        std::size_t length = end - at;
        if (length > 0 && document[at + length - 1] == '\r') --length;
        if (document.compare(at, length, BEGIN_DOCUMENT) == 0) return at;
        at = end + 1;
    }
    return std::string::npos;
}

}  // namespace

// Collects the lines before "\begin{document}" that can have an effect. Two documents that differ
// only in comment and blank lines there give the same text, so one format can serve both. Empty
// when the document has no such line.
std::string document_preamble(const std::string& document) {
    const std::size_t at = begin_document_at(document);
    if (at == std::string::npos) return std::string();
    // Comment lines and blank lines typeset nothing: the header comments that name the tape
    // differ from file to file, the preamble does not.
    std::string preamble;
    std::size_t line = 0;
    while (line < at) {
        std::size_t end = document.find('\n', line);
        end = end == std::string::npos || end >= at ? at : end + 1;
        // The search is not bounded by the line and may run into a later one, so `text < end` is
        // what tells that this line holds something; npos is larger than any `end`. A '%' further
        // along a line does not drop it.
        const std::size_t text = document.find_first_not_of(" \t\r\n", line);
        if (text < end && document[text] != '%') preamble.append(document, line, end - line);
        line = end;
    }
    return preamble;
}

std::string without_preamble(const std::string& document) {
    const std::size_t at = begin_document_at(document);
    if (at == std::string::npos) return document;
    std::string blanked;
    for (std::size_t i = 0; i < at; ++i) {
        const char byte = document[i];
        // A CR survives only as part of a CR LF pair; a lone CR goes with the other text.
        if (byte == '\n' || (byte == '\r' && i + 1 < at && document[i + 1] == '\n')) blanked += byte;
    }
    return blanked + document.substr(at);
}

// Writes the preamble to <name>.tex in `directory` and has platex turn it into <name>.fmt there,
// which start_platex_ahead can take as its `format`. On false, `reason` says why.
bool make_preamble_format(const fs::path& platex, const fs::path& directory, const std::string& name,
                          const std::string& preamble, unsigned time_seconds, std::string& reason) {
    const std::string source = name + ".tex";
    // \dump makes iniTeX write its state to the format file and end, so it must come last.
    if (!write_whole_file(name_from_path(directory / source), preamble + "\\dump\n", OutputName::made_up, reason))
        return false;
    // iniTeX on pLaTeX's own format: the preamble read, then the state dumped as it stands.
    ProgramRun run = platex_run(platex, directory, source, tex_tool_limits(time_seconds));
    // The format's name goes right before the file's: platex takes it there only.
    run.arguments.insert(run.arguments.end() - 1, "&platex");
    // The call is now: platex -ini -jobname=<name> -kanji=sjis, the other options, &platex
    // <name>.tex.
    run.arguments.insert(run.arguments.begin() + 1, {"-ini", "-jobname=" + name});
    const RunResult result = run_program(run);
    std::error_code error;
    // A good exit status is not enough: the format file must be there as well.
    if (!succeeded(result) || !fs::is_regular_file(directory / (name + ".fmt"), error)) {
        reason = result.outcome == RunOutcome::not_started ? result.reason : "platex -ini did not make the format";
        return false;
    }
    return true;
}

// Reads the DVI file once, judges those bytes and puts them in a fresh directory for dvipdfmx.
// False has two meanings: with `reason` filled, a file operation failed; with `reason` untouched,
// the file was refused and `scan` tells why. Callers tell them apart by an empty `reason`, so they
// must pass it in empty.
bool check_dvi_file(const fs::path& directory, const std::string& dvi_name, const std::vector<PaperSize>& papers,
                    CheckedDvi& checked, DviScan& scan, std::string& reason) {
    // Whatever an earlier check left in `checked` goes first, so a failure below cannot leave an
    // old name or directory standing.
    checked.name_.clear();
    checked.directory_.remove();
    std::string bytes;
    if (!read_whole_file(name_from_path(directory / path_from_name(dvi_name)), bytes, reason)) {
        reason = "cannot be read";
        return false;
    }
    scan = scan_dvi(bytes);
    // `scan` is already filled here, so the caller can look up the refused special itself.
    if (!scan.parsed || first_refused_special(scan, papers) != nullptr) return false;
    // The bytes just read, not the file again: it is TeX's, in TeX's directory.
    if (!checked.directory_.create("quarn-dvipdfmx", reason) ||
        !write_whole_file(name_from_path(checked.directory_.path() / path_from_name(dvi_name)), bytes,
                          OutputName::made_up, reason)) {
        reason = "cannot be copied for dvipdfmx: " + reason;
        checked.directory_.remove();
        return false;
    }
    // The name is set last, once the copy is in place.
    checked.name_ = dvi_name;
    return true;
}

// Works on the copy made by check_dvi_file and runs in that copy's directory, so the names given
// are relative to it. The font map must have been written there beforehand, as
// convert_with_dvipdfmx does, and the PDF appears there too, not beside the document.
ProgramRun dvipdfmx_run(const fs::path& dvipdfmx, const CheckedDvi& dvi, const std::string& pdf_name,
                        const ProcessLimits& limits) {
    const fs::path& directory = dvi.directory();
    ProgramRun run;
    // Not -q: it silences the warnings about glyphs it cannot map too.
    run.arguments = {name_from_path(dvipdfmx), "-f", FONT_MAP_NAME, "-o", pdf_name, dvi.name()};
    run.directory = directory;
    // openin_any binds kpathsea's lookups, not the files dvipdfmx opens for specials: the DVI
    // check is what keeps those out. Set all the same, for a site whose texmf.cnf is looser.
    run.environment = {{"openin_any", "p"}, {"openout_any", "p"}};
    for (const EnvironmentSetting& setting : scratch_environment(directory)) run.environment.push_back(setting);
    run.limits = limits;
    return run;
}

namespace {

// Takes LF and CR LF alike. Blank lines in the middle are kept, but a final line end adds no empty
// line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// TeX begins an error report with '!' in the first column. typeset_with_platex uses this to turn
// down a run that ended with a good status yet logged an error.
bool log_has_error(const std::string& log) {
    for (const std::string& line : split_lines(log))
        if (!line.empty() && line[0] == '!') return true;
    return false;
}

// The -1 also serves read_hex_code as the sign that the digits have ended.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads "<hex>" at `at` (after blanks) into `value`, with its digit count; moves `at` past it.
bool read_hex_code(const std::string& text, std::size_t& at, unsigned long long& value, std::size_t& digits) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // On false `at` may already have moved, so a caller cannot try another reading from the same
    // place.
    if (at >= text.size() || text[at] != '<') return false;
    ++at;
    value = 0;
    digits = 0;
    while (at < text.size() && hex_value(text[at]) >= 0) {
        // Sixteen digits fill the 64 bits of `value`. Further ones are counted but not added, so
        // `value` holds only the first sixteen; callers turn such codes down by their digit count.
        if (digits < 16) value = value * 16 + static_cast<unsigned>(hex_value(text[at]));
        ++digits;
        ++at;
    }
    if (at >= text.size() || text[at] != '>' || digits == 0) return false;
    ++at;
    return true;
}

// The first character of a UTF-16 code unit string written as hex digits.
char32_t first_utf16_character(unsigned long long value, std::size_t digits) {
    // Zero stands for "no character" throughout. A code unit is four digits, so the count must be
    // a multiple of four, and sixteen is as much as `value` can hold.
    if (digits < 4 || digits > 16 || digits % 4 != 0) return 0;
    // Shifts the leading four digits down to the bottom. For D842DFB7, eight digits, the shift is
    // 16 bits and leaves D842.
    const unsigned first = static_cast<unsigned>((value >> (4 * (digits - 4))) & 0xFFFF);
    if (first >= 0xD800 && first <= 0xDBFF) {
        if (digits < 8) return 0;
        const unsigned second = static_cast<unsigned>((value >> (4 * (digits - 8))) & 0xFFFF);
        if (second < 0xDC00 || second > 0xDFFF) return 0;
        // D842 and DFB7 give 0x10000 + (0x42 << 10) + 0x3B7 = U+20BB7.
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }
    // The second half of a surrogate pair cannot stand first.
    if (first >= 0xDC00 && first <= 0xDFFF) return 0;
    return first;
}

}  // namespace

// Copies from the first line starting with '!' up to and including the "l.<number>" line that
// shows the place in the document, or six lines at most. Empty when the log shows no error.
std::string first_tex_error(const std::string& log) {
    std::string error;
    int taken = 0;
    bool inside = false;
    for (const std::string& line : split_lines(log)) {
        if (!inside && !line.empty() && line[0] == '!') inside = true;
        if (!inside) continue;
        error += line;
        error += '\n';
        ++taken;
        // "l.42 ..." counts, "l.x" does not; the size test comes first so that line[2] exists.
        const bool points_into_document = line.size() > 2 && line[0] == 'l' && line[1] == '.' &&
                                          line[2] >= '0' && line[2] <= '9';
        if (points_into_document || taken >= 6) break;
    }
    return error;
}

// Every line returned ends in LF, even if the text's last one did not.
std::string last_lines(const std::string& text, int count) {
    const std::vector<std::string> lines = split_lines(text);
    std::string tail;
    // Seven lines and a count of 5 start at index 2. Comparing before subtracting keeps the
    // unsigned difference from wrapping when there are fewer lines than asked for.
    const std::size_t from = lines.size() > static_cast<std::size_t>(count) ? lines.size() - count : 0;
    for (std::size_t i = from; i < lines.size(); ++i) tail += lines[i] + "\n";
    return tail;
}

// Leaves what is worth showing of dvipdfmx's output after a failure: blank lines and the three
// kinds of progress line told apart below are dropped, all else is kept in order.
std::string without_progress(const std::string& output) {
    std::string kept;
    for (const std::string& line : split_lines(output)) {
        // "label.dvi -> label.pdf" is dropped. The line's first blank must be the arrow's own and
        // none may follow the arrow, so a sentence that happens to contain " -> " is kept.
        const std::size_t arrow = line.find(" -> ");
        const bool names_files = arrow != std::string::npos && line.find(' ', arrow + 4) == std::string::npos &&
                                 line.find(' ') == arrow;
        // Page marks such as "[1][2]": digits and square brackets alone.
        bool pages = !line.empty();
        for (char c : line) pages = pages && ((c >= '0' && c <= '9') || c == '[' || c == ']');
        // The position of the first character that is no digit; above zero means a number comes
        // first, as in "12345 bytes written".
        const std::size_t digits = line.find_first_not_of("0123456789");
        const bool size = digits != std::string::npos && digits > 0 && line.compare(digits, std::string::npos, " bytes written") == 0;
        if (line.empty() || names_files || pages || size) continue;
        kept += line + "\n";
    }
    return kept;
}

// Gives one entry for each matching line, in order of output and with repeats kept. Only the first
// kind of message names a CID; for the second the whole line is all there is to show.
std::vector<GlyphWarning> find_glyph_warnings(const std::string& output) {
    static const char CID_WARNING[] = "Unable to map CID to code: CID=";
    static const char MAPPING_WARNING[] = "No character mapping available.";
    std::vector<GlyphWarning> warnings;
    for (const std::string& line : split_lines(output)) {
        const std::size_t cid_at = line.find(CID_WARNING);
        if (cid_at != std::string::npos) {
            GlyphWarning warning;
            warning.line = line;
            // sizeof counts the terminating NUL, hence the -1: `at` lands on the first digit.
            std::size_t at = cid_at + sizeof CID_WARNING - 1;
            unsigned long cid = 0;
            bool digits = false;
            // The bound is tested before each further digit, so `cid` can reach at most 16777215 *
            // 10 + 9, which fits in 32 bits. A number that ends above the bound is treated below
            // as no CID at all.
            while (at < line.size() && line[at] >= '0' && line[at] <= '9' && cid <= 0xFFFFFF) {
                cid = cid * 10 + static_cast<unsigned long>(line[at] - '0');
                digits = true;
                ++at;
            }
            warning.has_cid = digits && cid <= 0xFFFFFF;
            warning.cid = warning.has_cid ? static_cast<unsigned>(cid) : 0;
            warnings.push_back(warning);
        } else if (line.find(MAPPING_WARNING) != std::string::npos) {
            GlyphWarning warning;
            warning.line = line;
            warnings.push_back(warning);
        }
    }
    return warnings;
}

// Looks up the Unicode character for `cid` and returns the first entry that fits, or 0 if none
// does or its code is of no use. It works line by line and so relies on each entry standing on a
// line of its own.
char32_t cmap_character(const std::string& cmap, unsigned cid) {
    // A CMap holds "N beginbfchar" blocks of "<cid> <utf16>" and "N beginbfrange" blocks of
    // "<first> <last> <utf16>" (the code counting up with the CID) or "<first> <last> [...]".
    enum class Block { none, chars, ranges };
    Block block = Block::none;
    for (const std::string& line : split_lines(cmap)) {
        if (line.find("endbfchar") != std::string::npos || line.find("endbfrange") != std::string::npos) {
            block = Block::none;
            continue;
        }
        if (line.find("beginbfchar") != std::string::npos) {
            block = Block::chars;
            continue;
        }
        if (line.find("beginbfrange") != std::string::npos) {
            block = Block::ranges;
            continue;
        }
        // Lines outside a block are skipped; the header of a CMap also holds codes in angle
        // brackets, which are not entries.
        if (block == Block::none) continue;
        std::size_t at = 0;
        unsigned long long first = 0, last = 0, code = 0;
        std::size_t first_digits = 0, last_digits = 0, code_digits = 0;
        // Eight hex digits are 32 bits, so within this cap read_hex_code has dropped nothing and
        // the comparison with `cid` is exact.
        if (!read_hex_code(line, at, first, first_digits) || first_digits > 8) continue;
        if (block == Block::chars) {
            if (first == cid && read_hex_code(line, at, code, code_digits))
                return first_utf16_character(code, code_digits);
            continue;
        }
        if (!read_hex_code(line, at, last, last_digits) || last_digits > 8) continue;
        if (cid < first || cid > last) continue;
        if (!read_hex_code(line, at, code, code_digits)) return 0;  // an array: not worth reading
        // Counting up is done for a single UTF-16 unit only; a longer code, such as a surrogate
        // pair, gives no character.
        if (code_digits != 4) return 0;
        // In "<0010> <0020> <3041>" the CID 0x12 is two past the first, so the code is 0x3041 + 2
        // = 0x3043. A sum beyond 0xFFFF, or one landing among the surrogates, yields 0.
        const unsigned long long counted = code + (cid - first);
        return counted <= 0xFFFF ? first_utf16_character(counted, 4) : 0;
    }
    return 0;
}

// Has three wordings, depending on what is known: the tool's own line when there is no CID, the
// character with its CID, or the CID alone when the CMap lookup gave nothing.
std::string describe_glyph_warning(const GlyphWarning& warning, bool utf8) {
    if (!warning.has_cid)
        return "dvipdfmx found no character code for a glyph (\"" + warning.line +
               "\"): it may print as a box and is missing from the PDF's text";
    // The longest text, eight hex digits and a ten-digit CID, takes 33 characters and the NUL.
    char number[48];
    std::string what;
    if (warning.character != 0) {
        what = "the character ";
        // Without UTF-8 output the character itself is left out, and its U+ number still names it.
        if (utf8) {
            append_utf8(what, warning.character);
            what += ' ';
        }
        std::snprintf(number, sizeof number, "U+%04X (glyph CID %u)", static_cast<unsigned>(warning.character),
                      warning.cid);
        what += number;
    } else {
        std::snprintf(number, sizeof number, "the glyph CID %u", warning.cid);
        what = number;
    }
    return "dvipdfmx could not map " + what + " to a character code: it may print as a box";
}

// The test rests on this piece of dvipdfmx's message, quote mark included.
bool mentions_missing_font_file(const std::string& output) {
    return output.find("physical\" font") != std::string::npos;
}

bool lists_unembedded_font(const std::string& pdffonts_output) {
    const std::vector<std::string> lines = split_lines(pdffonts_output);
    // Two heading lines; then, counted from the right: object number, generation, uni, sub,
    // emb. A font name may hold blanks, the columns after it do not.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        // Counting from the right also gets past the type column, where a value such as "CID
        // TrueType" is two words. In a row ending "no no yes 8 0" the fifth word from the end is
        // "no", so that font is not embedded.
        std::istringstream fields(lines[i]);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        if (words.size() >= 5 && words[words.size() - 5] == "no") return true;
    }
    return false;
}

namespace {

// The step's error for a run stopped at a limit.
void note_limit(TexStep& step, TexTool tool, const ProcessLimits& limits) {
    // Copies the limit up from the run, where goes_on and describe_unsafe_step look for it. The
    // error ends in LF, which describe_unsafe_step takes off again.
    step.limit = step.run.limit;
    step.error = std::string(tex_tool_name(tool)) + " was stopped: " + describe_limit(step.run.limit, limits) + "\n";
}

}  // namespace

// Meant for a step whose `refused` is set. An empty `refused_special` means the DVI file could not
// be parsed, and `error` then holds the scan's problem; this is why convert_with_dvipdfmx replaces
// an empty special by a blank.
std::string describe_refusal(const TexStep& step) {
    if (step.refused_special.empty())
        return "platex wrote a DVI file that cannot be read as one (" + step.error +
               "), so it is not handed to dvipdfmx";
    return "the document asks dvipdfmx for the TeX special \"" + printable_special(step.refused_special, 80) +
           "\", which quarn's documents never write: with such a special dvipdfmx could read other files, run "
           "programs or put actions into the PDF";
}

// Time is the one limit a user can raise; tex_tool_limits fixes the others, so for them the advice
// points to the data.
std::string limit_advice(RunLimit limit, const std::string& option) {
    if (limit == RunLimit::time) return "if it is meant to take so long, give it more with " + option + " SECONDS";
    return "no label or sheet needs as much: look for TeX in the data file that repeats itself";
}

// Runs platex on the document, or finishes the run that start_platex_ahead began, and judges it by
// exit status and log together. With `ahead`, the limits in force are those given at its start;
// `time_seconds` then only words the message, so both calls should get the same value.
TexStep typeset_with_platex(const fs::path& platex, const fs::path& directory, const std::string& tex_name,
                            unsigned time_seconds, const std::atomic<bool>* stop, StartedProgram* ahead) {
    TexStep step;
    const ProcessLimits limits = tex_tool_limits(time_seconds);
    if (ahead != nullptr) {
        // This line answers the \read in the first line given to start_platex_ahead.
        step.run = finish_program(*ahead, tex_name + "\n", stop);
    } else {
        ProgramRun run = platex_run(platex, directory, tex_name, limits);
        run.stop = stop;
        step.run = run_program(run);
    }
    // Comes before the log is read: a run that was cut off may leave its log unfinished.
    if (step.run.outcome == RunOutcome::over_limit) {
        note_limit(step, TexTool::platex, limits);
        return step;
    }
    const std::string stem = tex_name.size() > 4 && tex_name.compare(tex_name.size() - 4, 4, ".tex") == 0
                                 ? tex_name.substr(0, tex_name.size() - 4)
                                 : tex_name;
    std::string log;
    std::string reason;
    const bool have_log = read_whole_file(name_from_path(directory / (stem + ".log")), log, reason);
    // A missing log does not fail a run that ended well; a log with an error in it does.
    if (succeeded(step.run) && !(have_log && log_has_error(log))) {
        step.ok = true;
        return step;
    }
    // No log is consulted here: if platex did not start, a log lying in the directory is not from
    // this run.
    if (step.run.outcome == RunOutcome::not_started || step.run.outcome == RunOutcome::interrupted) {
        step.error = step.run.reason;
        return step;
    }
    // TeX's own report is preferred. Trouble that leaves no '!' line, or no log, is shown by the
    // last five lines of output.
    if (have_log) step.error = first_tex_error(log);
    if (step.error.empty()) step.error = last_lines(step.run.output, 5);
    return step;
}

// Checks the DVI file, converts the checked copy, moves the PDF beside the document and then tries
// to name the glyphs dvipdfmx complained of. A refused file ends the step before dvipdfmx is
// started; the naming at the end only improves messages and cannot fail the step.
TexStep convert_with_dvipdfmx(const fs::path& dvipdfmx, const fs::path& kpsewhich, const fs::path& directory,
                              const std::string& dvi_name, const std::vector<PaperSize>& papers,
                              const std::string& pdf_name, unsigned time_seconds, const std::atomic<bool>* stop) {
    TexStep step;
    CheckedDvi dvi;
    DviScan scan;
    std::string reason;
    if (!check_dvi_file(directory, dvi_name, papers, dvi, scan, reason)) {
        // A filled `reason` is a file error. An empty one means the file was read and refused.
        if (!reason.empty()) {
            step.error = "cannot read " + dvi_name + ": " + reason;
            return step;
        }
        step.refused = true;
        // check_dvi_file says only that it refused, so the same scan is asked again for the
        // special to blame.
        const DviSpecial* special = first_refused_special(scan, papers);
        if (scan.parsed && special != nullptr) {
            step.refused_special = special->text;
            // An empty special does nothing, yet it is not ours either: show it as one.
            if (step.refused_special.empty()) step.refused_special = " ";
        } else {
            step.error = scan.problem;
        }
        return step;
    }
    const ProcessLimits limits = tex_tool_limits(time_seconds);
    // Written into the copy's directory, because dvipdfmx_run passes only the bare name to -f and
    // runs there.
    const fs::path map = dvi.directory() / FONT_MAP_NAME;
    if (!write_whole_file(name_from_path(map), QUARN_FONT_MAP, OutputName::made_up, reason)) {
        step.error = "cannot write " + name_from_path(map) + ": " + reason;
        return step;
    }
    ProgramRun conversion = dvipdfmx_run(dvipdfmx, dvi, pdf_name, limits);
    conversion.stop = stop;
    step.run = run_program(conversion);
    if (step.run.outcome == RunOutcome::over_limit) {
        note_limit(step, TexTool::dvipdfmx, limits);
        return step;
    }
    step.ok = succeeded(step.run);
    // The PDF goes where the document is, as the callers expect it: renamed over whatever TeX
    // may have written under that name.
    if (step.ok) {
        const fs::path made = dvi.directory() / path_from_name(pdf_name);
        std::error_code error;
        // A rename fails between file systems, as when the temporary directory is on another one;
        // then the file is copied.
        fs::rename(made, directory / path_from_name(pdf_name), error);
        if (error && !copy_whole_file(name_from_path(made), name_from_path(directory / path_from_name(pdf_name)),
                                      OutputName::made_up, reason)) {
            step.ok = false;
            step.error = "cannot move " + pdf_name + " beside the document: " + reason;
            return step;
        }
    }
    // Only a program that ran to its end has output that explains the failure; otherwise the run's
    // reason does.
    if (!step.ok) step.error = step.run.outcome == RunOutcome::exited ? without_progress(step.run.output) : step.run.reason;
    // Warnings are gathered from a failed run too.
    step.glyph_warnings = find_glyph_warnings(step.run.output);
    bool wants_cmap = false;
    for (const GlyphWarning& warning : step.glyph_warnings) wants_cmap = wants_cmap || warning.has_cid;
    // The lookup costs another process, so it is made only when some warning has a CID to look up.
    // From here on every failure just returns the step, with the warnings naming the CID alone.
    if (!wants_cmap || kpsewhich.empty()) return step;
    // quarn's documents use Adobe-Japan1 fonts only (the IPAex and the Morisawa maps alike).
    ProgramRun lookup;
    lookup.arguments = {name_from_path(kpsewhich), "-format=cmap", "Adobe-Japan1-UCS2"};
    // Where dvipdfmx ran: a CMap of that name that TeX wrote would be found first.
    lookup.directory = dvi.directory();
    lookup.environment = scratch_environment(dvi.directory());
    lookup.limits = limits;
    lookup.stop = stop;
    // kpsewhich prints the path it found, followed by a line end that must go before the file can
    // be opened.
    const RunResult found = run_program(lookup);
    if (!succeeded(found)) return step;
    std::string cmap_path = found.output;
    while (!cmap_path.empty() && (cmap_path.back() == '\n' || cmap_path.back() == '\r')) cmap_path.pop_back();
    std::string cmap;
    if (cmap_path.empty() || !read_whole_file(cmap_path, cmap, reason)) return step;
    for (GlyphWarning& warning : step.glyph_warnings)
        if (warning.has_cid) warning.character = cmap_character(cmap, warning.cid);
    return step;
}

// Points into this result, so the pointer is good only as long as the result lives. Null when
// nothing stopped the typesetting.
const TexStep* TypesetResult::stopped_step() const {
    switch (stopped) {
    case TypesetStop::none: return nullptr;
    case TypesetStop::platex: return &platex;
    case TypesetStop::dvipdfmx: return &dvipdfmx;
    }
    return nullptr;
}

namespace {

// True when `step` lets the typesetting go on.
bool goes_on(const TexStep& step, const std::atomic<bool>* stop) {
    // `ok` alone is not enough: a signal or the caller's stop flag can arrive after the step has
    // succeeded, and the next program must not start then. `stop` may be null.
    return step.ok && !step.refused && step.limit == RunLimit::none && interrupting_signal() == 0 &&
           !(stop != nullptr && stop->load());
}

}  // namespace

// Runs platex, then dvipdfmx, then a look at the fonts. `pdf` is set only when both of the first
// two let the work go on; otherwise `stopped` names the step at fault.
TypesetResult typeset_document(const TypesetTools& tools, const fs::path& directory, const std::string& tex_name,
                               const std::vector<PaperSize>& papers, unsigned time_seconds,
                               const std::atomic<bool>* stop, StartedProgram* ahead) {
    TypesetResult result;
    const std::string stem = tex_name.size() > 4 && tex_name.compare(tex_name.size() - 4, 4, ".tex") == 0
                                 ? tex_name.substr(0, tex_name.size() - 4)
                                 : tex_name;
    result.platex = typeset_with_platex(tools.platex, directory, tex_name, time_seconds, stop, ahead);
    if (!goes_on(result.platex, stop)) {
        result.stopped = TypesetStop::platex;
        return result;
    }
    // From "label.tex" come label.dvi, which platex has just written, and label.pdf.
    result.dvipdfmx =
        convert_with_dvipdfmx(tools.dvipdfmx, tools.kpsewhich, directory, stem + ".dvi", papers, stem + ".pdf",
                              time_seconds, stop);
    if (!goes_on(result.dvipdfmx, stop)) {
        result.stopped = TypesetStop::dvipdfmx;
        return result;
    }
    result.pdf = directory / path_from_name(stem + ".pdf");
    if (!tools.pdffonts.empty()) {
        ProgramRun look = {{name_from_path(tools.pdffonts), stem + ".pdf"}, directory,
                           scratch_environment(directory), tex_tool_limits(time_seconds)};
        look.stop = stop;
        const RunResult fonts = run_program(look);
        // This look is for a warning only: if pdffonts fails, no unembedded font is reported and
        // the PDF stands.
        result.unembedded_font = succeeded(fonts) && lists_unembedded_font(fonts.output);
    }
    return result;
}

// Stops at the first required tool that is absent, so `missing` names one tool at a time.
// `pdftoppm` is left alone unless asked for.
bool find_typeset_tools(TypesetTools& tools, bool with_pdftoppm, fs::path& pdftoppm, std::string& missing) {
    tools.platex = find_tex_tool(TexTool::platex);
    if (tools.platex.empty()) {
        missing = missing_tool_message(TexTool::platex, is_windows_host());
        return false;
    }
    tools.dvipdfmx = find_tex_tool(TexTool::dvipdfmx);
    if (tools.dvipdfmx.empty()) {
        missing = missing_tool_message(TexTool::dvipdfmx, is_windows_host());
        return false;
    }
    if (with_pdftoppm) {
        pdftoppm = find_tex_tool(TexTool::pdftoppm);
        if (pdftoppm.empty()) {
            missing = missing_tool_message(TexTool::pdftoppm, is_windows_host());
            return false;
        }
    }
    // Optional: only for warnings.
    tools.pdffonts = find_tex_tool(TexTool::pdffonts);
    // These two may stay empty: typeset_document then skips the font check, and
    // convert_with_dvipdfmx the CMap lookup.
    tools.kpsewhich = find_tex_tool(TexTool::kpsewhich);
    return true;
}

// Looks at the QUARN variable first, then in the folder `beside`, then by the plain name. `quarn`
// should come in empty: when `beside` is empty, a path already in it is kept and no search is
// made.
bool find_quarn_program(const fs::path& beside, fs::path& quarn, std::string& missing) {
    const char* chosen = std::getenv("QUARN");
    if (chosen != nullptr && *chosen != '\0') {
        std::error_code error;
        // Made absolute because make_label_document runs the program from another directory.
        const fs::path path = fs::absolute(path_from_name(chosen), error);
        // A wrong QUARN is an error, not a reason to search on, so the user does not get another
        // program than the one chosen.
        if (error || !is_executable_file(path)) {
            missing = std::string("QUARN is set to '") + chosen + "', which is not an executable program.";
            return false;
        }
        quarn = path;
        return true;
    }
    if (!beside.empty()) quarn = find_program(name_from_path(beside / "quarn"));
    if (quarn.empty()) quarn = find_program("quarn");
    if (quarn.empty()) {
        missing = "quarn not found: install it, build it (cmake -B build && cmake --build build) or set QUARN.";
        return false;
    }
    return true;
}

// Covers refusals and limits only. An empty result means neither applies, and an ordinary TeX
// error is for the caller to show from the step.
std::string describe_unsafe_step(const TexStep& step, const std::string& option) {
    if (step.refused) return describe_refusal(step) + "; nothing written. Take the TeX command out of the data file.";
    if (step.limit == RunLimit::none) return "";
    std::string error = step.error;
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return error + "; nothing written: " + limit_advice(step.limit, option);
}

bool put_typeset_pdf(const TypesetResult& result, const std::string& output, OutputName kind, std::string& reason) {
    return copy_whole_file(name_from_path(result.pdf), output, kind, reason);
}

// Writes the data file into `directory`, runs quarn on it there and gives the resulting document
// its fixed name. `failure` tells which of the three steps went wrong; after a failed run the
// details are in `quarn`, for the others in `reason`.
LabelDocument make_label_document(const fs::path& quarn, const std::string& bytes, const fs::path& directory,
                                  const std::atomic<bool>* stop) {
    LabelDocument made;
    if (!write_whole_file(name_from_path(directory / TYPESET_DATA_NAME), bytes, OutputName::made_up, made.reason)) {
        made.failure = LabelDocumentFailure::data_not_written;
        return made;
    }
    // The data file's bare name is enough, as the run takes place in `directory`.
    ProgramRun run = {{name_from_path(quarn), TYPESET_DATA_NAME}, directory, {}};
    run.stop = stop;
    made.quarn = run_program(run);
    // Where quarn puts the document of its data file.
    const fs::path document = directory / replace_last_three(TYPESET_DATA_NAME, "tex");
    std::error_code error;
    // Both are required: a good exit status, and the document actually there.
    if (!succeeded(made.quarn) || !fs::is_regular_file(document, error)) {
        made.failure = LabelDocumentFailure::quarn_failed;
        return made;
    }
    fs::rename(document, directory / LABEL_DOCUMENT_NAME, error);
    if (error) {
        made.failure = LabelDocumentFailure::not_renamed;
        made.reason = error.message();
    }
    return made;
}

// A checker missing from `beside` is no error; the search then goes on by plain name. Empty when
// neither place has one.
fs::path find_quarn_check(const fs::path& beside) {
    if (!beside.empty()) {
        const fs::path checker = find_program(name_from_path(beside / "quarn-check"));
        if (!checker.empty()) return checker;
    }
    return find_program("quarn-check");
}

// Hands the result of each batch to `show` in order, failed runs included, so judging them is left
// to the caller. Relative file names are taken from `directory`.
void run_quarn_check(const fs::path& checker, const std::vector<std::string>& options,
                     const std::vector<std::string>& files, const fs::path& directory,
                     const std::function<void(const RunResult&)>& show) {
    // A few dozen files a run keep the command line short enough for every system (Windows
    // takes 32767 characters).
    constexpr std::size_t FILES_A_RUN = 50;
    // 120 files make runs of 50, 50 and 20; an empty list starts no run at all.
    for (std::size_t first = 0; first < files.size(); first += FILES_A_RUN) {
        ProgramRun run;
        run.arguments.push_back(name_from_path(checker));
        run.arguments.insert(run.arguments.end(), options.begin(), options.end());
        // "--" keeps a data file called "-x.DAT" a file name rather than an option; quarn-check
        // reads standard input for "-" even after "--", where quarn reads the file of that name.
        run.arguments.push_back("--");
        for (std::size_t i = first; i < files.size() && i < first + FILES_A_RUN; ++i)
            run.arguments.push_back(files[i] == "-" ? "./-" : files[i]);
        run.directory = directory;
        const RunResult result = run_program(run);
        // An interrupted batch is not shown, and those after it are not started. The signal is
        // asked for as well, since it can come while a run still ends normally.
        if (result.outcome == RunOutcome::interrupted || interrupting_signal() != 0) return;
        show(result);
    }
}

