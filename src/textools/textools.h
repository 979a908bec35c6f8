// Runs the TeX tools that turn a document into a PDF and a picture of it: pLaTeX with its input
// read as Shift-JIS and shut in its working directory, dvipdfmx, pdftoppm and pdffonts. Owns how
// each is called and within which limits, that dvipdfmx only ever sees a DVI file whose
// specials are quarn's own (dvi.h), how their logs are read (pLaTeX's first error with its
// context, dvipdfmx's glyphs it could not map, pdffonts's fonts left out), where a missing
// tool comes from (TeX Live's folders on Windows), the one typesetting of a document that
// quarn-pdf, quarn-sheet and quarn-studio share (typeset_document, with a platex started ahead
// for the studio), quarn's document of a data file as each of them makes it, the grey picture
// of a page with the crop to its labels, and the one way they run quarn-check. What to
// typeset, and what the user is told, stays with the caller; the running itself with the
// platform's process.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dvi.h"
#include "platform/files.h"
#include "platform/process.h"

enum class TexTool { platex, dvipdfmx, pdftoppm, pdffonts, kpsewhich };

// The tool's program name ("platex").
const char* tex_tool_name(TexTool tool);
// The tool's full path, or an empty path when it is nowhere to be found: on the PATH, and on
// Windows after it in the newest TeX Live's bin\windows (then bin\win32) under
// %SystemDrive%\texlive.
std::filesystem::path find_tex_tool(TexTool tool);
// The folders of TeX Live for Windows's programs under `root` (the folder that holds the
// year folders, such as C:\texlive): newest year first, bin\windows before bin\win32 and
// bin\win64. Only folders that exist.
std::vector<std::filesystem::path> tex_live_windows_folders(const std::filesystem::path& root);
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
// Starts platex as platex_run runs it on `tex_name` in `directory`, but before the document is
// there: it loads its format (most of a label's typesetting time) and then waits for the
// document's name on its standard input, which typeset_document gives it once the document is
// written. Its time limit of `time_seconds` counts from then. False, with `reason`, when it
// cannot start.
// With `format` (a format file made by make_preamble_format, named without its ".fmt"), it
// loads that format instead of pLaTeX's own, and is given the document without its preamble.
bool start_platex_ahead(const std::filesystem::path& platex, const std::filesystem::path& directory,
                        const std::string& tex_name, unsigned time_seconds, StartedProgram& started,
                        std::string& reason, const std::filesystem::path& format = std::filesystem::path());

// ---- a format that holds a document's preamble, for the platex started ahead

// The preamble of the LaTeX document `document`: its lines before the line "\begin{document}"
// that are neither comment lines nor blank, line ends included; empty when it has no such line.
std::string document_preamble(const std::string& document);
// `document` with the lines of its preamble emptied (their line ends kept, so that TeX's
// "l.NUMBER" points at the same lines), for a platex whose format has read that preamble.
std::string without_preamble(const std::string& document);
// Makes the format `name`.fmt in `directory` from pLaTeX's own format and the `preamble` that
// document_preamble gives, run as platex_run runs platex, within `time_seconds`: a document
// without its preamble then typesets in it to the same DVI file, without the time that loading
// the document's classes and packages takes (most of what a label's own typesetting takes).
// False, with `reason`, when it cannot be made.
bool make_preamble_format(const std::filesystem::path& platex, const std::filesystem::path& directory,
                          const std::string& name, const std::string& preamble, unsigned time_seconds,
                          std::string& reason);

// A DVI file that check_dvi_file has read whole and found to hold only allowed specials: the
// very bytes it read, alone in a new directory of their own (removed with this record), where
// dvipdfmx runs. dvipdfmx_run takes nothing else, so that no DVI reaches dvipdfmx unread, and
// dvipdfmx finds nothing that TeX wrote: kpathsea looks in "." first for its configuration
// (dvipdfmx.cfg), its font maps (pdftex.map) and the fonts, and a document may write any of
// those beside itself with \openout, a map line naming any file on the machine to embed.
class CheckedDvi {
public:
    const std::string& name() const { return name_; }
    // The directory that holds it; empty while nothing is checked.
    const std::filesystem::path& directory() const { return directory_.path(); }

private:
    friend bool check_dvi_file(const std::filesystem::path& directory, const std::string& dvi_name,
                               const std::vector<PaperSize>& papers, CheckedDvi& checked, DviScan& scan,
                               std::string& reason);
    std::string name_;
    TemporaryDirectory directory_;
};

// Reads `dvi_name` in `directory` into `scan`. True, with `checked` holding a copy of it as read
// (under the same name), when it is a whole DVI file and every special in it is allowed, a paper
// size only when it is one of `papers`, the sizes its document was made for; false, with
// `reason` set when it cannot be read or copied, otherwise with `scan` saying what is wrong.
bool check_dvi_file(const std::filesystem::path& directory, const std::string& dvi_name,
                    const std::vector<PaperSize>& papers, CheckedDvi& checked, DviScan& scan, std::string& reason);

// How dvipdfmx turns `dvi` into `pdf_name` in the checked file's own directory, with quarn's
// font map (FONT_MAP_NAME, which the caller puts there): IPAex through the JIS2004 CMaps, where
// TeX Live's own map prints boxes for some kanji on TeX Live 2022. Its scratch files stay in
// that directory, and it runs within `limits`.
ProgramRun dvipdfmx_run(const std::filesystem::path& dvipdfmx, const CheckedDvi& dvi, const std::string& pdf_name,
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
// its log holds no error. With `ahead`, the platex started ahead in `directory`
// (start_platex_ahead) is given the name instead, within the limits it was started with.
// Stopped, unfinished, when `stop` (may be null) is set.
TexStep typeset_with_platex(const std::filesystem::path& platex, const std::filesystem::path& directory,
                            const std::string& tex_name, unsigned time_seconds = DEFAULT_TEX_TIME_LIMIT,
                            const std::atomic<bool>* stop = nullptr, StartedProgram* ahead = nullptr);
// Reads `dvi_name` in `directory` (check_dvi_file, with the document's `papers`) and refuses
// it, without running dvipdfmx, unless all its specials are allowed; then writes quarn's font
// map beside the checked copy and runs dvipdfmx there within `time_seconds`, and puts
// `pdf_name` into `directory`; ok when it exits with 0 and the PDF is in place. Its glyph
// warnings name the character where the font's ToUnicode table (found with `kpsewhich`, which
// may be empty) says it.
TexStep convert_with_dvipdfmx(const std::filesystem::path& dvipdfmx, const std::filesystem::path& kpsewhich,
                              const std::filesystem::path& directory, const std::string& dvi_name,
                              const std::vector<PaperSize>& papers, const std::string& pdf_name,
                              unsigned time_seconds = DEFAULT_TEX_TIME_LIMIT, const std::atomic<bool>* stop = nullptr);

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

// ---- the typesetting of a document, for every program that makes a PDF

// The tools of a typesetting: platex and dvipdfmx; kpsewhich (to name the glyphs dvipdfmx
// cannot map) and pdffonts (to look for fonts left out) where found, empty otherwise.
struct TypesetTools {
    std::filesystem::path platex, dvipdfmx, kpsewhich, pdffonts;
};

// The step a typesetting stopped at: it failed, was refused or stopped at a limit, or we were
// asked to stop while it ran.
enum class TypesetStop { none, platex, dvipdfmx };

// What a typesetting did, for the caller to tell the user.
struct TypesetResult {
    TexStep platex;
    TexStep dvipdfmx;  // run only once platex has made the DVI file
    TypesetStop stopped = TypesetStop::none;
    bool unembedded_font = false;  // pdffonts lists a font that is not embedded in the PDF
    std::filesystem::path pdf;     // the PDF made, in the document's directory
    // The step that stopped the typesetting; null when none did.
    const TexStep* stopped_step() const;
};

// Typesets the document `tex_name` (NAME.tex in `directory`), made for the paper sizes `papers`
// (what its paper-size specials may say), into NAME.pdf there: platex, the DVI file's check,
// dvipdfmx (on the checked copy, apart from everything TeX wrote) with its glyph warnings, and
// pdffonts's look for fonts left out;
// each tool within `time_seconds`. Stops at the first step that does not succeed, and when we
// (or `stop`, which may be null) ask to stop. With `ahead`, platex is the one started ahead in
// `directory`. Says nothing.
TypesetResult typeset_document(const TypesetTools& tools, const std::filesystem::path& directory,
                               const std::string& tex_name, const std::vector<PaperSize>& papers,
                               unsigned time_seconds = DEFAULT_TEX_TIME_LIMIT,
                               const std::atomic<bool>* stop = nullptr, StartedProgram* ahead = nullptr);

// ---- quarn's document of a data file, for every program that typesets one

// The name of the data file's copy that the typeset document is made from. quarn writes its
// data file's name into the document, where a name of the user's could be TeX of its own
// (a line end, then \AtBeginDocument{...}).
inline constexpr const char* TYPESET_DATA_NAME = "tape.dat";
// The name of the document made from it, and typeset.
inline constexpr const char* LABEL_DOCUMENT_NAME = "label.tex";
// The paper sizes quarn's document tells dvipdfmx: none (\documentstyle[a4j]{jarticle} writes
// no paper-size special), so a data file's text can name none either.
inline const std::vector<PaperSize> LABEL_DOCUMENT_PAPERS = {};

// Where making the document stopped.
enum class LabelDocumentFailure {
    none,
    data_not_written,  // the copy of the data file could not be written (`reason`)
    quarn_failed,      // quarn did not succeed, or wrote no document (`quarn` says how it ran)
    not_renamed,       // the document could not be given its name (`reason`)
};

struct LabelDocument {
    LabelDocumentFailure failure = LabelDocumentFailure::none;
    RunResult quarn;
    std::string reason;
};

// Makes LABEL_DOCUMENT_NAME in `directory` with `quarn` from the data file `bytes` (Shift-JIS,
// as quarn reads a file), copied there under TYPESET_DATA_NAME. Stops quarn when `stop` (may be
// null) is set. Says nothing.
LabelDocument make_label_document(const std::filesystem::path& quarn, const std::string& bytes,
                                  const std::filesystem::path& directory, const std::atomic<bool>* stop = nullptr);

// ---- the picture of a page (picture.cpp)

// A grey picture as pdftoppm writes it (binary PGM, one byte per pixel).
struct GreyImage {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<unsigned char> pixels;  // rows from the top, `width` bytes each
};

// Reads the binary PGM file `bytes` (P5, 8 bits) into `image`. False when it is no such file.
bool read_pgm(const std::string& bytes, GreyImage& image);

// A rectangle of pixels: from (x, y), `width` by `height`.
struct PixelBox {
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
};

// The margin a preview leaves around the labels' ink.
inline constexpr long PREVIEW_MARGIN_MM = 3;

// The part of the page to show in the preview, in pixels at `preview_dpi`: the ink of `low`
// (pixels darker than 200, in a render at `low_dpi`) with a margin of `margin_mm` around it, cut
// off at the top and left page edges. False when the page holds no ink.
bool preview_box(const GreyImage& low, long low_dpi, long preview_dpi, long margin_mm, PixelBox& box);
// Finds platex and dvipdfmx, pdftoppm too when `with_pdftoppm`, and the optional kpsewhich and
// pdffonts. False, with missing_tool_message's sentence for the first one missing in `missing`.
bool find_typeset_tools(TypesetTools& tools, bool with_pdftoppm, std::filesystem::path& pdftoppm,
                        std::string& missing);
// Finds quarn: the program QUARN names, else beside `beside` (where the programs are installed
// together), else on the PATH. False, with the sentence that says so in `missing`, when QUARN
// names no program or there is no quarn.
bool find_quarn_program(const std::filesystem::path& beside, std::filesystem::path& quarn, std::string& missing);

// What the user is told of a step stopped at a limit or refused for a special, after
// "error: ": the limit or the special and what to do, `option` being how more time is given.
// Empty for a step that was neither.
std::string describe_unsafe_step(const TexStep& step, const std::string& option);

// Copies the typeset PDF to the file `output` (a name of `kind`), whole or not at all. False,
// with the reason.
bool put_typeset_pdf(const TypesetResult& result, const std::string& output, OutputName kind, std::string& reason);

// ---- quarn-check's findings, for the programs that show them as advice

// quarn-check in the folder `beside` (where the programs are installed together), else on the
// PATH; an empty path when there is none.
std::filesystem::path find_quarn_check(const std::filesystem::path& beside);
// Runs `checker` on the data files `files` from the folder `directory` (empty: ours), with
// `options` before them, a few dozen files a run, handing each run's result to `show` as it
// ends. A file named "-" is checked as the file of that name, as quarn reads it. Stops when we
// are asked to stop.
void run_quarn_check(const std::filesystem::path& checker, const std::vector<std::string>& options,
                     const std::vector<std::string>& files, const std::filesystem::path& directory,
                     const std::function<void(const RunResult&)>& show);

