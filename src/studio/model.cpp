// The model's text and its way to the data file and back: the opening of a data file as the
// editor's text, the encoding that keeps the bytes of the lines left as they were, and the
// reading of the text as quarn reads it (the form, the findings, the times).
#include "model_reading.h"

#include <map>
#include <memory>
#include <utility>

#include "catalog/catalog.h"
#include "check/check.h"
#include "convert/convert.h"
#include "convert/utf8.h"
#include "label/label.h"

namespace {

// `text` with each CR LF as LF, as the editor keeps its lines.
std::string with_lf_ends(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// A line of the original file: its bytes and its own line end ("\r\n", "\n", or "" for the last).
struct OriginalLine {
    std::string bytes;
    std::string end;
};

// The lines of a data file as convert_to_utf8 breaks them: at LF or CR LF.
std::vector<OriginalLine> split_original(const std::string& bytes) {
    std::vector<OriginalLine> lines;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t feed = bytes.find('\n', pos);
        if (feed == std::string::npos) {
            lines.push_back({bytes.substr(pos), ""});
            break;
        }
        const bool cr = feed > pos && bytes[feed - 1] == '\r';
        lines.push_back({bytes.substr(pos, feed - pos - (cr ? 1 : 0)), cr ? "\r\n" : "\n"});
        pos = feed + 1;
    }
    return lines;
}

// For each line of `lines`, the line of `shown` (the original's lines as the editor showed
// them) that it is, or -1: the lines the edit left alone at both ends in place, those between by
// their text, each original line taken once and in order of its lines.
std::vector<long> match_lines(const std::vector<std::string>& lines, const std::vector<std::string>& shown) {
    std::vector<long> match(lines.size(), -1);
    std::size_t head = 0;
    while (head < lines.size() && head < shown.size() && lines[head] == shown[head]) {
        match[head] = static_cast<long>(head);
        ++head;
    }
    std::size_t tail = 0;
    while (tail < lines.size() - head && tail < shown.size() - head &&
           lines[lines.size() - 1 - tail] == shown[shown.size() - 1 - tail]) {
        match[lines.size() - 1 - tail] = static_cast<long>(shown.size() - 1 - tail);
        ++tail;
    }
    std::map<std::string, std::vector<long>> unused;
    for (std::size_t j = shown.size() - tail; j-- > head;) unused[shown[j]].push_back(static_cast<long>(j));
    for (std::size_t i = head; i < lines.size() - tail; ++i) {
        const auto found = unused.find(lines[i]);
        if (found == unused.end() || found->second.empty()) continue;
        match[i] = found->second.back();
        found->second.pop_back();
    }
    return match;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// The conversion's bytes split at the CR LF it puts after each line of `count` lines.
bool split_converted(const std::string& output, std::size_t count, std::vector<std::string>& lines) {
    lines.clear();
    std::size_t pos = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t end = output.find("\r\n", pos);
        if (end == std::string::npos) return false;
        lines.push_back(output.substr(pos, end - pos));
        pos = end + 2;
    }
    lines.push_back(output.substr(pos));
    return true;
}

// The rounds of marking that a text of many errors may take (each marks the errors the
// conversion lists) before every character past ASCII is marked at once.
constexpr int MARK_ROUNDS = 16;

}  // namespace

std::vector<std::string> split_text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', pos);
        if (feed == std::string::npos) {
            lines.push_back(text.substr(pos));
            return lines;
        }
        lines.push_back(text.substr(pos, feed - pos));
        pos = feed + 1;
    }
}

long count_characters(const std::string& text) {
    long count = 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t pos = 0; pos < text.size();) {
        unsigned long code_point;
        std::size_t length;
        read_utf8(b + pos, text.size() - pos, code_point, length);
        pos += length;
        ++count;
    }
    return count;
}

std::size_t character_offset(const std::string& text, long characters) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = 0;
    for (long i = 0; i < characters && pos < text.size(); ++i) {
        unsigned long code_point;
        std::size_t length;
        read_utf8(b + pos, text.size() - pos, code_point, length);
        pos += length;
    }
    return pos;
}

OpenedText open_data_text(const std::string& bytes) {
    OpenedText opened;
    if (is_utf8_data_file(bytes)) {
        opened.text = with_lf_ends(bytes.substr(has_utf8_bom(bytes.data(), bytes.size()) ? 3 : 0));
        opened.reason = "this file is UTF-8 text, which quarn-pdf and the other companions read as converted to "
                        "Shift-JIS; saving it here writes it as that Shift-JIS data file, the one quarn reads";
        return opened;
    }
    ConvertResult result;
    if (convert_to_utf8(bytes, result)) {
        opened.text = result.output;
        return opened;
    }
    std::size_t unknown = 0;
    opened.text = with_lf_ends(cp932_to_utf8(bytes, unknown));
    opened.read_only = true;
    for (const ConvertMessage& message : result.messages) {
        if (!message.error) continue;
        opened.reason = "this file's bytes are not Shift-JIS (line " + std::to_string(message.line) + ", column " +
                        std::to_string(message.column) + ": " + message.text +
                        "), so it is shown read-only and never mended on save";
        break;
    }
    return opened;
}

void build_encoding(const std::string& text, const std::string& original, EncodedBuild& build) {
    build = EncodedBuild();
    const std::vector<std::string> lines = split_text_lines(text);
    std::vector<OriginalLine> original_lines;
    std::vector<std::string> shown;
    // A UTF-8 original has no Shift-JIS lines to keep: every line is the conversion's.
    if (!original.empty() && !is_utf8_data_file(original)) {
        ConvertResult back;
        if (convert_to_utf8(original, back)) {
            original_lines = split_original(original);
            shown = split_text_lines(back.output);
            if (shown.size() != original_lines.size()) {
                original_lines.clear();
                shown.clear();
            }
        }
    }
    const std::vector<long> match = match_lines(lines, shown);
    auto is_kept = [&match](long line) {
        return line >= 1 && static_cast<std::size_t>(line) <= match.size() && match[static_cast<std::size_t>(line - 1)] >= 0;
    };

    // The conversion of the whole text, the characters it cannot write marked '?' round by round,
    // so that the reading still has every line.
    std::vector<std::string> work = lines;
    ConvertResult result;
    bool converted = false;
    for (int round = 0; round <= MARK_ROUNDS && !converted; ++round) {
        if (round == MARK_ROUNDS) {
            build.more_errors = true;
            // Each character past ASCII as one '?', as the rounds mark them, and the NUL bytes
            // that would make the text look like UTF-16.
            for (std::string& line : work) {
                std::string marked;
                const unsigned char* b = reinterpret_cast<const unsigned char*>(line.data());
                for (std::size_t pos = 0; pos < line.size();) {
                    unsigned long code_point;
                    std::size_t length;
                    read_utf8(b + pos, line.size() - pos, code_point, length);
                    marked += b[pos] >= 0x80 || b[pos] == 0 ? '?' : line[pos];
                    pos += length;
                }
                line.swap(marked);
            }
        }
        converted = convert_to_data_file(join_lines(work), result);
        if (converted) break;
        std::map<long, std::vector<long>> columns;
        for (const ConvertMessage& message : result.messages) {
            if (!message.error) continue;
            columns[message.line].push_back(message.column);
            if (is_kept(message.line)) continue;
            build.errors.push_back({message.line, message.column, message.text});
        }
        for (const auto& marked : columns) {
            if (marked.first >= 1 && static_cast<std::size_t>(marked.first) <= work.size()) {
                std::string& line = work[static_cast<std::size_t>(marked.first - 1)];
                line = with_characters_marked(line, marked.second);
            }
        }
    }
    std::vector<std::string> converted_lines;
    if (!converted || !split_converted(result.output, lines.size(), converted_lines)) {
        // Nothing can stand for the text: read as an empty file.
        build.sjis_lines.assign(lines.size(), std::string());
        build.converted_from.assign(lines.size(), std::string());
        build.bytes.clear();
        if (build.errors.empty()) build.errors.push_back({1, 0, "the text cannot be written as a data file"});
        return;
    }
    for (const ConvertMessage& message : result.messages) {
        if (!message.error && !is_kept(message.line)) build.warnings.push_back({message.line, message.column, message.text});
    }
    build.sjis_lines.resize(lines.size());
    build.converted_from.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool kept = match[i] >= 0;
        if (!kept) build.converted_from[i] = work[i];
        const OriginalLine* from = kept ? &original_lines[static_cast<std::size_t>(match[i])] : nullptr;
        build.sjis_lines[i] = kept ? from->bytes : converted_lines[i];
        build.bytes += build.sjis_lines[i];
        if (i + 1 < lines.size()) build.bytes += kept && !from->end.empty() ? from->end : "\r\n";
    }
}

EncodedText encode_data_text(const std::string& text, const std::string& original) {
    EncodedBuild build;
    build_encoding(text, original, build);
    EncodedText encoded;
    encoded.errors = build.errors;
    encoded.warnings = build.warnings;
    if (build.more_errors) {
        encoded.errors.push_back({0, 0, "and more characters past these that cannot be written in Shift-JIS"});
    }
    encoded.ok = encoded.errors.empty();
    if (encoded.ok) encoded.bytes = build.bytes;
    return encoded;
}
