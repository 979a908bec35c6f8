// A tape from a data file: its bytes as quarn reads them, and the label as quarn draws it.
#include "label.h"

#include "convert/utf8.h"
#include "prints_table.h"

bool is_utf8_data_file(const std::string& bytes) { return looks_like_utf8(bytes.data(), bytes.size()); }

bool take_tape_bytes(const std::string& bytes, TapeBytes& tape) {
    tape.messages.clear();
    tape.unlisted = 0;
    tape.converted = is_utf8_data_file(bytes);
    if (!tape.converted) {
        tape.bytes = bytes;
        return true;
    }
    ConvertResult result;
    const bool converted = convert_to_data_file(bytes, result);
    tape.messages = result.messages;
    tape.unlisted = result.unlisted_errors + result.unlisted_warnings;
    // Warnings may fill the list before the error that refuses the file: that error is said all the same.
    if (!converted && result.unlisted_errors == result.errors) {
        tape.messages.push_back(result.first_error);
        --tape.unlisted;
    }
    tape.bytes = converted ? result.output : std::string();
    return converted;
}

std::string converted_note(const std::string& name) {
    return name + ": note: UTF-8 text, read as converted to Shift-JIS";
}

std::vector<std::string> tape_messages(const std::string& name, const TapeBytes& tape) {
    std::vector<std::string> lines;
    if (!tape.converted) return lines;
    // Refusal is inferred from empty bytes together with messages, so a refused file gets its
    // errors without the note that it was read as converted.
    const bool refused = tape.bytes.empty() && !tape.messages.empty();
    if (!refused) lines.push_back(converted_note(name));
    for (const ConvertMessage& m : tape.messages) {
        std::string line = name + ":" + std::to_string(m.line);
        if (m.column > 0) line += ":" + std::to_string(m.column);
        line += m.error ? ": error: " : ": warning: ";
        lines.push_back(line + m.text);
    }
    if (tape.unlisted > 0) {
        lines.push_back(name + ": note: " + std::to_string(tape.unlisted) + " more of the conversion's messages, not listed");
    }
    return lines;
}

void read_label_bytes(const std::string& bytes, Label& label) {
    // The stream and its maps are too large for the stack of every caller.
    const std::unique_ptr<InputStream> in(new InputStream);
    open_input_memory(*in, bytes.data(), bytes.size());
    // Read, then prepared as quarn prepares it before it writes. Memory gives no read error.
    read_label_data(*in, label.data);
    // This must come before list_boxed_texts, because it writes the numbers and the thin-space
    // prefixes into the entries, and the boxes have to be listed from the texts as drawn. The side
    // counts that the geometry uses are not changed by it.
    prepare_track_lines(label.data);
    label.geometry = compute_case_geometry(label.data.settings.case_kind, label.data.sides[SIDE_A].count,
                                           label.data.sides[SIDE_B].count);
    list_boxed_texts(label.data, label.geometry, label.boxes);
}

bool sjis_code_prints_as_meant(unsigned char lead, unsigned char trail) {
    const SjisCodeKind kind = classify_sjis_code(lead, trail);
    if (kind == SJIS_JIS_X_0208) return true;
    if (kind == SJIS_USER_DEFINED || kind == SJIS_UNASSIGNED) return false;
    // Lead byte high, as in the table: 0x87 and 0x40 give 0x8740. Both ends of a range count as
    // printed.
    const unsigned code = static_cast<unsigned>(lead) << 8 | trail;
    for (int i = 0; i < PRINTED_EXTENSION_RANGE_COUNT; ++i) {
        if (code >= PRINTED_EXTENSION_RANGES[i].low && code <= PRINTED_EXTENSION_RANGES[i].high) return true;
    }
    return false;
}
