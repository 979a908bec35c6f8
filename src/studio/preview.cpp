// The preview's stand-in until the typesetting is built: every text is said to need the tools.

#include "preview.h"

struct Previewer::State {};

bool find_preview_tools(const std::filesystem::path&, PreviewTools&, std::string& missing) {
    missing = "the preview is not built yet";
    return false;
}

Previewer::Previewer(const PreviewTools&) : state_(new State) {}
Previewer::~Previewer() = default;

PreviewResult Previewer::preview(const std::string&, const std::string&) {
    PreviewResult result;
    result.state = PreviewState::no_tools;
    result.messages.push_back({0, true, "the preview is not built yet"});
    return result;
}

Previewer::Turn::Turn(Previewer& owner) : owner_(owner) {}
Previewer::Turn::~Turn() = default;
