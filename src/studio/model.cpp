// The model's stand-in until it is built: the text is shown as it is and nothing is read from it.

#include "model.h"

OpenedText open_data_text(const std::string& bytes) {
    OpenedText opened;
    opened.text = bytes;
    opened.read_only = true;
    opened.reason = "the editor's model is not built yet";
    return opened;
}

EncodedText encode_data_text(const std::string& text, const std::string&) {
    EncodedText encoded;
    encoded.ok = true;
    encoded.bytes = text;
    return encoded;
}

Inspection inspect_text(const std::string& text, const std::string& original) {
    Inspection inspection;
    inspection.encoded = encode_data_text(text, original);
    return inspection;
}

bool apply_edit(const std::string& text, const TextEdit&, std::string& result, std::string& error) {
    result = text;
    error = "the editor's model is not built yet";
    return false;
}

std::string new_tape_text() { return "*T\nNew tape\n*\n"; }

ImportOutcome import_into_side(const std::string& text, const std::string&, int, const std::vector<ImportSource>&,
                               const std::string&) {
    ImportOutcome outcome;
    outcome.text = text;
    outcome.messages.push_back("(import): error: the editor's model is not built yet");
    return outcome;
}
