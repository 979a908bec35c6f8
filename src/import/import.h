// quarn-import's readers and writer: the tracks of audio files, CUE sheets, playlists, CSV and
// TSV exports and pasted lists, the split of those tracks over the two sides of a tape, and the
// data file that lists them. Each reader is a pure function of a source's bytes and name (the
// audio files they point at are asked of through AudioLookup), returning tracks and `FILE:LINE:`
// diagnostics. What is a time in a data file, the tapes and their leader are the tapetime
// module's; the conversion of a text to Shift-JIS is the convert module's; writing the file, the
// console and the exit status are up to the entry (main.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../tapetime/tapetime.h"

// No side given: the split decides.
constexpr int NO_SIDE = -1;

struct Track {
    std::string title;      // UTF-8
    std::string artist;     // UTF-8, empty when the source names none
    long seconds = NO_TIME; // the playing time to the nearest second, or NO_TIME
    long milliseconds = -1; // audio files: the exact playing time, -1 when not known
    int side = NO_SIDE;     // SIDE_A or SIDE_B when the source says so
    int number = 0;         // the track number the source gives, 0 for none
    std::string sort_name;  // audio files: the file name, the order after the number
};

// A message about one line of a source: "FILE:LINE: error|warning: TEXT". `skipped` marks a
// line that was not understood and is left out of the data file.
struct Diagnostic {
    std::string file;   // the source's name, as given
    long line;          // from 1; 0 for the whole source
    bool error;
    bool skipped;
    std::string text;   // UTF-8
};

// What one source gives.
struct TrackList {
    std::string title;          // the album's, UTF-8, empty when none
    std::string artist;         // the album's performer
    std::string date;           // the recording's date or year
    std::string source;         // what the recording came from ("CD"), empty when not known
    std::vector<Track> tracks;
    std::vector<Diagnostic> diagnostics;
    bool sides_given = false;   // some track has its side from the source
    bool from_audio_file = false;   // one audio file named by itself, not a list
};

// How the readers learn of the audio files a source names: the track read from the file `name`
// (relative names from the folder of the source), false when there is none.
using AudioLookup = std::function<bool(const std::string& name, Track& track)>;

// The kinds of source, as --format names them.
enum SourceKind { SOURCE_GUESS, SOURCE_AUDIO, SOURCE_CUE, SOURCE_M3U, SOURCE_M3U8, SOURCE_CSV, SOURCE_TSV, SOURCE_TEXT };

// The kind that --format's `name` names (audio, cue, m3u, m3u8, csv, tsv, text), or SOURCE_GUESS
// when it names none.
SourceKind source_kind_named(const std::string& name);
// The kind of the file `name` by its extension (letter case ignored): a text list for anything
// that is neither audio nor a known list.
SourceKind source_kind_of(const std::string& name);
// True when `name` ends in an audio file's extension (mp3 flac ogg oga opus m4a mp4 aac wav).
bool is_audio_name(const std::string& name);

// True when the entry `entry` of a playlist or CUE sheet names a file inside the list's own
// folder tree: a relative name (either separator) that never climbs above the folder with
// "..". An absolute name (/x, \\x, C:x), a URL (x://) or one that climbs out is never opened: a shared
// playlist must not read the tags of the sharer's other files into a data file.
bool is_inside_folder_tree(const std::string& entry);
// The note for an entry that is not: its own text stands for it.
std::string outside_folder_note(const std::string& entry);

// Reads the list source `bytes` named `name` as `kind` (SOURCE_GUESS: by its name; a text list
// whose first line has tabs and a title column is read as a TSV export, as music players save
// one as text). Not for SOURCE_AUDIO.
TrackList parse_source(const std::string& bytes, const std::string& name, SourceKind kind, const AudioLookup& audio);
// Puts the tracks of a folder of audio files in order: by track number (those without one
// last), then by file name.
void order_audio_tracks(std::vector<Track>& tracks);

// ---- texts (text.cpp)

// The encodings a text source is read in, in the order they are tried.
enum TextEncoding {
    TEXT_UTF8_FIRST,    // a byte order mark (UTF-8 or UTF-16), then strict UTF-8, then CP932
    TEXT_CP932_FIRST,   // a byte order mark, UTF-8 where it has multi-byte characters and no
                        // fault (utf8.h's rule), else CP932 where it decodes so, else UTF-8
    TEXT_UTF8_ONLY,     // a byte order mark, then UTF-8; other bytes are errors
};

// `bytes` in UTF-8, read as `encoding` says, line ends kept as they are. Bytes that make no
// character come out as U+FFFD, with an error in `diagnostics` on their line.
std::string decode_text(const std::string& bytes, TextEncoding encoding, const std::string& name,
                        std::vector<Diagnostic>& diagnostics);
// The lines of a UTF-8 text: LF, CR LF or CR ends, the end of the text ending the last one.
std::vector<std::string> split_lines(const std::string& text);
// The line of `text` at `pos` in `line`, by split_lines's rule; `pos` moves past its end. False
// at the end of the text. For reading a long text one line at a time.
bool next_line(const std::string& text, std::size_t& pos, std::string& line);
// The lines not understood that a pasted list names one by one; past them it only counts, so
// that a long file of other text costs no more to report than one of a hundred lines.
constexpr std::size_t LISTED_LINES = 100;
// A tag text that an ID3 tag stores as Latin-1 (each character below U+0100) in UTF-8: as
// Shift-JIS when its bytes decode as CP932 with at least one double-byte character (Latin-1
// words put a single accented letter between ASCII ones, which seldom pairs up that way),
// else as Latin-1.
std::string latin1_or_sjis(const std::string& latin1_bytes);
// `text` with full-width ASCII (digits, letters, colon...) and the full-width space made
// half-width, for reading numbers, headings and times (a pasted list's titles are taken folded).
std::string fold_width(const std::string& text);
// The longest text a track keeps from a source (its title, artist, album), in bytes: ten times
// what quarn reads of a line at once, and a tag or a field of megabytes costs no more.
constexpr std::size_t MAX_TEXT_BYTES = 2550;
// `text` (UTF-8) cut to MAX_TEXT_BYTES at a character's start.
std::string capped_text(std::string text);
// The most tracks one run reads from its sources, far more than any tape's label holds (30 a
// side): past them a source's tracks are counted, not kept, so that a list of millions of lines
// costs its text and no more.
constexpr std::size_t MAX_IMPORT_TRACKS = 1000;
// `text` without blanks (spaces, tabs, the full-width space) at either end.
std::string trim(const std::string& text);
// The seconds of a time as exports write it: m:ss, h:mm:ss (also mm:ss.fff, fractions rounded to
// the nearest second), or with `milliseconds` plain digits as milliseconds; NO_TIME otherwise.
long read_export_time(const std::string& text, bool milliseconds);

// ---- the readers (one file each)

// A pasted track list (text.cpp).
TrackList parse_text_list(const std::string& bytes, const std::string& name);
// A CUE sheet; `audio` gives the lengths of the FILEs it names (cue.cpp).
TrackList parse_cue(const std::string& bytes, const std::string& name, const AudioLookup& audio);
// An M3U or M3U8 playlist (`utf8` for M3U8); `audio` reads the entries that name audio files
// (m3u.cpp).
TrackList parse_playlist(const std::string& bytes, const std::string& name, bool utf8, const AudioLookup& audio);
// A CSV (or with `tab` a TSV) export, its columns found by their headers (csv.cpp).
TrackList parse_table(const std::string& bytes, const std::string& name, bool tab);

// ---- audio files (audio_taglib.cpp, or audio_none.cpp where the build has no TagLib)

// True when this build reads audio files.
bool audio_files_supported();
// The track that the audio file `name` holds: its tags and its exact length. False, with the
// reason in `reason`, when it cannot be read.
bool read_audio_file(const std::string& name, Track& track, TrackList& album, std::string& reason);

// ---- the split (split.cpp)

// How the command line asks the tracks to be split.
struct SplitRequest {
    enum Mode { DEFAULT, AUTO, AS_GIVEN, COUNT } mode = DEFAULT;
    int side_a = 0;     // COUNT: the tracks of side A
};

// What the split decided.
struct SplitResult {
    std::vector<Track> sides[2];
    int tape_minutes = 0;       // the tape measured against: the one named, else the one chosen
    bool tape_named = false;
    long over_seconds = 0;      // how far the longer side runs over the tape's side, 0 when it fits
    int untimed = 0;            // tracks without a time, counted as 0 by an automatic split
    bool automatic = false;     // the break was chosen here
};

// The break of `tracks` (in order) into side A and side B whose sides both fit `side_seconds`
// and are most even (the longer side as short as can be; of equals, the longer side A): the
// number of tracks on side A. -1 when no break fits.
int even_break(const std::vector<long>& seconds, long side_seconds);
// Splits `tracks` as `request` says, measured against `tape` (minutes 0: the shortest standard
// tape that holds them). The tracks move into the sides: give std::move of a list not needed
// after, so that a long list is held once.
SplitResult split_tracks(std::vector<Track> tracks, const SplitRequest& request, const TapeChoice& tape);

// ---- the data file (datafile.cpp)

// What goes into the data file besides the sides.
struct ImportHeader {
    std::string title;      // UTF-8; the album title's first line
    std::string subtitle;   // its second line (the artist), empty for one line
    std::string artist;     // the album's artist, whom the track lines need not name
    std::string date;
    std::string source;
    std::vector<std::string> source_names;  // for the comment that opens the file
};

// The header that the sources give: the first title, artist, date and source that a list names,
// and where none names an artist, the one artist that every track naming one names; the title
// as it is (a program may name its own, or name the tape by the artist when there is none), no
// source names.
ImportHeader header_of(const std::vector<TrackList>& lists, const std::vector<Track>& tracks);
// True when some track names an artist other than the album's, so that the track lines name them.
bool names_track_artists(const std::vector<Track>& tracks, const std::string& album_artist);
// The track line's text in UTF-8: "Artist - Title" when `with_artist`, else the title.
std::string track_text(const Track& track, bool with_artist);
// A track line of `text` (UTF-8 or data-file text alike) and its playing time: "TEXT \hfill m:ss",
// the time set flush right in the track's box; `text` alone for NO_TIME.
std::string timed_track_line(const std::string& text, long seconds);
// Where the track's own text ends in the track line `line` whose time begins at byte `time_start`:
// before the blanks and the "\hfill" that timed_track_line puts between them.
std::size_t track_text_end(const std::string& line, std::size_t time_start);
// The data file in Shift-JIS with CR LF: a comment naming the sources, "% tape: Cnn" when the
// tape is named, the title, date and source directives, and both sides, each timed track
// printed as "TEXT \hfill m:ss", past a side's 30 tracks as comment lines (with a warning).
// Each text goes through the convert module's plain-text rule; a character it cannot write
// becomes "?", with a warning in `diagnostics`.
std::string compose_data_file(const ImportHeader& header, const SplitResult& split,
                              std::vector<Diagnostic>& diagnostics);
