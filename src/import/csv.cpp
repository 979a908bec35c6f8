// CSV and TSV exports (RFC 4180 quoting: fields in double quotes may hold the separator, line
// ends and doubled quotes): the columns found by their headers, one track a record.
#include <cstdlib>

#include "import.h"

namespace {

// Turns the bytes of a separated table into a TrackList: the text is decoded, read_records cuts it
// into records, and each usable record after the first becomes one track. The first record is read
// as headers; find_columns turns them into column indexes, and parse_table then reaches the fields
// through field_at, which covers absent columns and short records. A record that is unclosed or
// has no title is dropped with a diagnostic naming the line where it starts, and reading goes on.
// A missing title column ends the import instead.
struct Record {
    long line;      // where it starts
    std::vector<std::string> fields;
    bool unclosed;  // a quoted field ran to the end of the text
};

// Whether the field at `pos` (which starts with '"') of a TSV text is quoted. A TSV writer
// quotes only a field that holds a quote, a tab or a line end, and doubles its quotes: a field
// whose quotes are the text's own ("Heroes", as a music player writes it) is text as it is.
bool is_quoted_tsv_field(const std::string& text, std::size_t pos) {
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') return true;
            return false;
        }
        if (c == '\t' || c == '\n' || c == '\r') return true;
    }
    return false;
}

// The records of `text`, the header's and at most `limit` after it; `more` tells whether the
// text holds more.
std::vector<Record> read_records(const std::string& text, char separator, std::size_t limit, bool& more) {
    std::vector<Record> records;
    long line = 1;
    std::size_t pos = 0;
    more = false;
    while (pos < text.size()) {
        if (records.size() > limit) {
            more = true;
            break;
        }
        Record record{line, {}, false};
        std::string field;
        bool ended = false;
        while (!ended) {
            if (pos < text.size() && text[pos] == '"' && (separator != '\t' || is_quoted_tsv_field(text, pos))) {
                ++pos;
                for (;;) {
                    if (pos >= text.size()) {
                        record.unclosed = true;
                        break;
                    }
                    if (text[pos] == '"') {
                        if (pos + 1 < text.size() && text[pos + 1] == '"') {
                            field += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    if (text[pos] == '\n') ++line;
                    field += text[pos++];
                }
            }
            // Up to the separator or the line end; after a closing quote anything here is kept.
            while (pos < text.size() && text[pos] != separator && text[pos] != '\n' && text[pos] != '\r')
                field += text[pos++];
            record.fields.push_back(field);
            field.clear();
            if (pos < text.size() && text[pos] == separator) {
                ++pos;
                continue;
            }
            if (pos < text.size() && text[pos] == '\r') ++pos;
            if (pos < text.size() && text[pos] == '\n') ++pos;
            ++line;
            ended = true;
        }
        records.push_back(record);
    }
    return records;
}

std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool is_one_of(const std::string& header, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (header == n) return true;
    return false;
}

// The unit of a time column's plain numbers, as its header names it.
enum TimeUnit { UNIT_UNNAMED, UNIT_SECONDS, UNIT_MILLISECONDS };

struct Columns {
    int title = -1, artist = -1, album = -1, time = -1, number = -1, side = -1;
    TimeUnit unit = UNIT_UNNAMED;
    std::string time_header;    // as the export wrote it
};

bool has_word(const std::string& header, const char* word) {
    return header.find(word) != std::string::npos;
}

// The unit that the header `h` (folded to lower case) names: "(ms)", "milliseconds", "(s)",
// "sec", "seconds".
TimeUnit header_unit(const std::string& h) {
    if (has_word(h, "(ms)") || has_word(h, "[ms]") || has_word(h, "milli") || has_word(h, "_ms") ||
        (h.size() >= 3 && h.compare(h.size() - 3, 3, " ms") == 0))
        return UNIT_MILLISECONDS;
    if (has_word(h, "(s)") || has_word(h, "[s]") || has_word(h, "sec") ||
        has_word(h, "\xE7\xA7\x92" /* 秒 */))
        return UNIT_SECONDS;
    return UNIT_UNNAMED;
}

bool is_time_header(const std::string& h) {
    return has_word(h, "duration") || h.compare(0, 6, "length") == 0 || h.compare(0, 4, "time") == 0 ||
           (h.size() > 5 && h.compare(h.size() - 5, 5, " time") == 0) ||
           is_one_of(h, {"\xE9\x95\xB7\xE3\x81\x95" /* 長さ */, "\xE6\x99\x82\xE9\x96\x93" /* 時間 */,
                         "\xE5\x86\x8D\xE7\x94\x9F\xE6\x99\x82\xE9\x96\x93" /* 再生時間 */});
}

Columns find_columns(const std::vector<std::string>& headers) {
    Columns c;
    int track_column = -1;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const std::string h = lower_ascii(trim(fold_width(headers[i])));
        const int at = static_cast<int>(i);
        if (is_one_of(h, {"title", "track name", "name", "song", "song name", "\xE6\x9B\xB2\xE5\x90\x8D" /* 曲名 */,
                          "\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB" /* タイトル */})) {
            if (c.title < 0) c.title = at;
        } else if (h == "track") {
            track_column = at;
        } else if (is_one_of(h, {"artist", "artist name", "artist name(s)", "artists", "performer",
                                 "\xE3\x82\xA2\xE3\x83\xBC\xE3\x83\x86\xE3\x82\xA3\xE3\x82\xB9\xE3\x83\x88" /* アーティスト */})) {
            if (c.artist < 0) c.artist = at;
        } else if (is_one_of(h, {"album", "album name", "\xE3\x82\xA2\xE3\x83\xAB\xE3\x83\x90\xE3\x83\xA0" /* アルバム */})) {
            if (c.album < 0) c.album = at;
        } else if (is_time_header(h)) {
            if (c.time < 0) {
                c.time = at;
                c.unit = header_unit(h);
                c.time_header = trim(headers[i]);
            }
        } else if (is_one_of(h, {"#", "no", "no.", "track number", "track no", "track no.", "number"})) {
            if (c.number < 0) c.number = at;
        } else if (h == "side") {
            if (c.side < 0) c.side = at;
        }
    }
    // "Track" is a title where nothing else is, and a number beside a title column.
    if (c.title < 0) c.title = track_column;
    else if (c.number < 0) c.number = track_column;
    return c;
}

// Returns a reference into the record, or to a shared empty string, so a missing column and a
// record cut short both read as an empty field. The reference must not outlive the record.
const std::string& field_at(const Record& r, int column) {
    static const std::string none;
    return column >= 0 && static_cast<std::size_t>(column) < r.fields.size() ? r.fields[column] : none;
}

bool is_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whether a time column's plain numbers are milliseconds: as its header says, else when they
// are plainly so. A song lasts minutes: in milliseconds that is 100,000 and more, in seconds
// a few hundred; a number of 10,000 seconds would be a track of nearly three hours. So they
// are milliseconds when half of them or more reach 10,000, else seconds, as music players
// write them ("Time" of an exported playlist).
bool numbers_are_milliseconds(const std::vector<Record>& records, const Columns& columns) {
    if (columns.unit != UNIT_UNNAMED) return columns.unit == UNIT_MILLISECONDS;
    std::size_t numbers = 0, large = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::string time = trim(fold_width(field_at(records[i], columns.time)));
        if (!is_digits(time)) continue;
        ++numbers;
        if (time.size() > 9 || std::strtol(time.c_str(), nullptr, 10) >= 10000) ++large;
    }
    return numbers > 0 && large * 2 >= numbers;
}

}  // namespace

TrackList parse_table(const std::string& bytes, const std::string& name, bool tab) {
    TrackList list;
    const std::string text = decode_text(bytes, TEXT_UTF8_FIRST, name, list.diagnostics);
    bool more = false;
    const std::vector<Record> records = read_records(text, tab ? '\t' : ',', MAX_IMPORT_TRACKS, more);
    if (more) {
        list.diagnostics.push_back(Diagnostic{name, records.back().line, false, true,
            "the records past the first " + std::to_string(MAX_IMPORT_TRACKS) + " are left out: no tape's label holds them"});
    }
    if (records.empty()) return list;
    const Columns columns = find_columns(records[0].fields);
    if (columns.title < 0) {
        list.diagnostics.push_back(Diagnostic{name, records[0].line, true, true,
            "no title column: the first line names the columns (Title, Artist, Duration...)"});
        return list;
    }
    const bool milliseconds = numbers_are_milliseconds(records, columns);
    std::string album;
    bool one_album = true;
    long timed = 0, zero = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const Record& r = records[i];
        if (r.fields.size() == 1 && trim(r.fields[0]).empty()) continue;
        if (r.unclosed) {
            list.diagnostics.push_back(Diagnostic{name, r.line, false, true, "a quote that is not closed; left out"});
            continue;
        }
        Track track;
        track.title = capped_text(trim(field_at(r, columns.title)));
        if (track.title.empty()) {
            list.diagnostics.push_back(Diagnostic{name, r.line, false, true, "no title in this record; left out"});
            continue;
        }
        track.artist = capped_text(trim(field_at(r, columns.artist)));
        const std::string time = trim(field_at(r, columns.time));
        if (!time.empty()) {
            const std::string folded = trim(fold_width(time));
            // Seconds as a plain number; m:ss and milliseconds as read_export_time reads them.
            track.seconds = !milliseconds && is_digits(folded) && folded.size() <= 9
                                ? std::strtol(folded.c_str(), nullptr, 10)
                                : read_export_time(time, milliseconds);
            if (track.seconds != NO_TIME) {
                ++timed;
                if (track.seconds == 0) ++zero;
            }
            if (track.seconds == NO_TIME)
                list.diagnostics.push_back(Diagnostic{name, r.line, false, false,
                    "the time \"" + time + "\" is not m:ss, h:mm:ss, seconds or milliseconds: written without a time"});
        }
        track.number = static_cast<int>(std::strtol(trim(field_at(r, columns.number)).substr(0, 4).c_str(), nullptr, 10));
        const std::string side = lower_ascii(trim(fold_width(field_at(r, columns.side))));
        if (side == "a" || side == "1") track.side = SIDE_A;
        if (side == "b" || side == "2") track.side = SIDE_B;
        if (track.side != NO_SIDE) list.sides_given = true;
        const std::string this_album = trim(field_at(r, columns.album));
        if (list.tracks.empty()) album = this_album;
        else if (this_album != album) one_album = false;
        list.tracks.push_back(track);
    }
    if (one_album) list.title = album;
    // A column of nothing but 0:00 is a column misread (or an export without lengths): no tape
    // would hold those times, and a split by them would say everything fits.
    if (timed > 0 && zero == timed) {
        list.diagnostics.push_back(Diagnostic{name, records[0].line, false, false,
            "every time in the column \"" + columns.time_header + "\" reads as 0:00: the tracks are written without "
            "times; give them as m:ss, or as seconds or milliseconds with the unit in the header (\"Time (s)\", \"Time (ms)\")"});
        for (Track& t : list.tracks) t.seconds = NO_TIME;
    }
    return list;
}
