// Where a name leads: the one rule for whether a file lies inside a folder, through its links,
// which quarn-studio's file names and the listings of quarn-studio and quarn-catalog all take.
#include "paths.h"

namespace fs = std::filesystem;

namespace {

// True when `inner` is `outer` itself or lies inside it; both canonical.
bool lies_within(const fs::path& inner, const fs::path& outer) {
    auto at = inner.begin();
    for (auto part = outer.begin(); part != outer.end(); ++part, ++at) {
        if (part->empty() && std::next(part) == outer.end()) break;  // a trailing separator
        if (at == inner.end() || *at != *part) return false;
    }
    return true;
}

}  // namespace

bool leads_into_folder(const fs::path& folder, const fs::path& path) {
    std::error_code error;
    const fs::file_status link = fs::symlink_status(path, error);
    fs::path target;
    if (!error && fs::is_symlink(link)) {
        // A link that leads nowhere would be written through to wherever it points: refused too.
        target = fs::canonical(path, error);
    } else {
        target = fs::weakly_canonical(path, error);
    }
    return !error && lies_within(target, folder);
}
