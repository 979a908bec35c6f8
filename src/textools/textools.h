// Runs the TeX tools that turn a document into a PDF and a picture of it: pLaTeX with its input
// read as Shift-JIS and shut in its working directory, dvipdfmx, pdftoppm and pdffonts. Owns how
// each is called and within which limits, that dvipdfmx only ever sees a DVI file whose
// specials are quarn's own (dvi.h), how their logs are read (pLaTeX's first error with its
// context, dvipdfmx's glyphs it could not map, pdffonts's fonts left out), and where a missing
// tool comes from. What to typeset, and what the user is told, stays with the caller; the
// running itself with process.h.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "dvi.h"
#include "process.h"

enum class TexTool { platex, dvipdfmx, pdftoppm, pdffonts, kpsewhich };

// The tool's program name ("platex").
const char* tex_tool_name(TexTool tool);
// The tool's full path, or an empty path when it is nowhere to be found.
std::filesystem::path find_tex_tool(TexTool tool);
// One sentence for a tool that is not found, naming where it comes from on this kind of system
// (a Debian package, or TeX Live for Windows), with no program name before it.
std::string missing_tool_message(TexTool tool, bool windows);

// The time a TeX tool's run may take when the user does not say: a label typesets in under a
// second, the largest sheet (4000 tapes, 1000 pages) in about 20 s of platex and 10 s of
// dvipdfmx; a document that loops for ever is stopped by it.
inline constexpr unsigned DEFAULT_TEX_TIME_LIMIT = 60;
// The most seconds --tex-time-limit takes.
inline constexpr unsigned MAX_TEX_TIME_LIMIT = 86400;

// The limits of each TeX tool's run (platex, dvipdfmx, pdftoppm, pdffonts, kpsewhich):
// `time_seconds`, 1 GB of memory, 256 MB for any file it writes, 8 MB of what it prints. The
// largest sheet needs 40 MB of memory, a DVI file of 58 MB and a log of 180 KB.
ProcessLimits tex_tool_limits(unsigned time_seconds);
// Reads a --tex-time-limit value: a whole number of seconds from 1 to MAX_TEX_TIME_LIMIT.
bool read_tex_time_limit(const std::string& text, unsigned& seconds);

// The environment settings that keep a TeX tool's scratch files in `directory`: TMPDIR, TEMP
// and TMP (dvipdfmx makes its dvipdfmx.XXXXXX there, and leaves it when it fails).
std::vector<EnvironmentSetting> scratch_environment(const std::filesystem::path& directory);

// How platex runs on `tex_name` in `directory`: the input read as Shift-JIS (CP932), with
// TeX Live's guess of the input encoding turned off (from TeX Live 2023 a guess that is not
// Shift-JIS wins over -kanji=sjis and garbles the page); no shell escape; files opened for
// reading only inside the working directory (openin_any=p), so that no text of a data file runs
// a program or pulls another file into the PDF; and no stop for questions.
// Its scratch files stay in `directory`, and it runs within `limits`.
ProgramRun platex_run(const std::filesystem::path& platex, const std::filesystem::path& directory,
                      const std::string& tex_name,
                      const ProcessLimits& limits = tex_tool_limits(DEFAULT_TEX_TIME_LIMIT));

// A DVI file in a directory that check_dvi_file has read whole and found to hold only allowed
// specials. dvipdfmx_run takes nothing else, so that no DVI reaches dvipdfmx unread.
class CheckedDvi {
public:
    const std::string& name() const { return name_; }

private:
    friend bool check_dvi_file(const std::filesystem::path& directory, const std::string& dvi_name,
                               CheckedDvi& checked, DviScan& scan, std::string& reason);
    std::string name_;
};

// Reads `dvi_name` in `directory` into `scan`. True, with `checked` naming it, when it is a
// whole DVI file and every special in it is allowed; false, with `reason` set when it cannot
// be read, otherwise with `scan` saying what is wrong.
bool check_dvi_file(const std::filesystem::path& directory, const std::string& dvi_name, CheckedDvi& checked,
                    DviScan& scan, std::string& reason);

// How dvipdfmx turns `dvi` into `pdf_name` in `directory`, with quarn's font map
// (FONT_MAP_NAME in `directory`): IPAex through the JIS2004 CMaps, where TeX Live's own map
// prints boxes for some kanji on TeX Live 2022. Its scratch files stay in `directory`, and it
// runs within `limits`.
ProgramRun dvipdfmx_run(const std::filesystem::path& dvipdfmx, const std::filesystem::path& directory,
                        const CheckedDvi& dvi, const std::string& pdf_name,
                        const ProcessLimits& limits = tex_tool_limits(DEFAULT_TEX_TIME_LIMIT));

// The name under which convert_with_dvipdfmx writes quarn's font map beside the document.
inline constexpr const char* FONT_MAP_NAME = "quarn-ipaex.map";

// A glyph that dvipdfmx could not map to a character code, so that it may print as a box or
// be missing from the PDF's text.
struct GlyphWarning {
    std::string line;         // dvipdfmx's own line, without its line end
    unsigned cid = 0;         // the glyph's number in the font's character collection
    bool has_cid = false;     // false when dvipdfmx did not say which glyph
    char32_t character = 0;   // the character the glyph shows, when known; 0 otherwise
};

// The outcome of one tool's run on a document.
struct TexStep {
    bool ok = false;
    RunResult run;
    // platex: the first error and its context, up to the line it points to (from the log, else
    // the last lines of the output); dvipdfmx: everything it printed. Empty when ok.
    std::string error;
    // dvipdfmx only, also when ok.
    std::vector<GlyphWarning> glyph_warnings;
    // dvipdfmx only: the DVI file was refused before dvipdfmx ran (a special not allowed, or a
    // file that is no DVI); `refused_special` is the special, empty for a file that is no DVI.
    bool refused = false;
    std::string refused_special;
    // The run passed a limit of `limits` and was stopped; `error` says which.
    RunLimit limit = RunLimit::none;
};

// One sentence, with no program name before it, for a DVI file that convert_with_dvipdfmx
// refused: the special as printable_special shows it and why no such special may pass.
std::string describe_refusal(const TexStep& step);
// What the user may do about a run stopped at `limit`, for the end of the message: raise the
// time with `option`, or, for the other limits, nothing (no label comes near them).
std::string limit_advice(RunLimit limit, const std::string& option);

// Runs platex on `tex_name` (in `directory`) within `time_seconds`; ok when it exits with 0 and
// its log holds no error.
TexStep typeset_with_platex(const std::filesystem::path& platex, const std::filesystem::path& directory,
                            const std::string& tex_name, unsigned time_seconds = DEFAULT_TEX_TIME_LIMIT);
// Reads `dvi_name` (check_dvi_file) and refuses it, without running dvipdfmx, unless all its
// specials are allowed; then writes quarn's font map into `directory` and runs dvipdfmx within
// `time_seconds`; ok when it exits with 0. Its glyph warnings name the character where the
// font's ToUnicode table (found with `kpsewhich`, which may be empty) says it.
TexStep convert_with_dvipdfmx(const std::filesystem::path& dvipdfmx, const std::filesystem::path& kpsewhich,
                              const std::filesystem::path& directory, const std::string& dvi_name,
                              const std::string& pdf_name, unsigned time_seconds = DEFAULT_TEX_TIME_LIMIT);

// The first error of a TeX log: from the first line that begins with '!', up to and with the
// line "l.NUMBER ..." that points into the document, at most 6 lines, each ended by '\n'. Empty
// when the log holds no error.
std::string first_tex_error(const std::string& log);
// The last `count` lines of `text`, each ended by '\n'.
std::string last_lines(const std::string& text, int count);

// dvipdfmx's output without the lines that only show its progress (the file names, the page
// numbers, the size written) and without blank lines: what -q would have left.
std::string without_progress(const std::string& output);

// The glyph warnings in dvipdfmx's output ("Unable to map CID to code: CID=N", "No character
// mapping available."), in order, without characters.
std::vector<GlyphWarning> find_glyph_warnings(const std::string& output);
// The character that the ToUnicode CMap text `cmap` (such as Adobe-Japan1-UCS2) gives the
// glyph `cid`: the first one when it maps to several. 0 when it lists none.
char32_t cmap_character(const std::string& cmap, unsigned cid);
// One line about `warning` for the user, with no program name before it and no line end:
// the character in UTF-8 when `utf8` (else only its code point), its code point and glyph.
std::string describe_glyph_warning(const GlyphWarning& warning, bool utf8);

// True when dvipdfmx's output says that a font file is missing (its '"physical" font' lines).
bool mentions_missing_font_file(const std::string& output);

// True when the output of `pdffonts FILE` lists a font that is not embedded.
bool lists_unembedded_font(const std::string& pdffonts_output);

