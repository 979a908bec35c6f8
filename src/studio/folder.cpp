// The confinement of the page's file names to the folder served: a name is refused by its form
// first (so that no system reads a part of it as a drive, a stream or a parent), then by where
// it leads, as the paths module tells for every program that serves or lists a folder.
#include "server.h"

#include "catalog/catalog.h"
#include "paths/paths.h"

namespace fs = std::filesystem;

bool resolve_in_folder(const fs::path& folder, const std::string& name, bool data_file, fs::path& resolved,
                       std::string& reason) {
    reason = "the file name " + name + " is not a file of the folder served";
    if (name.empty() || name.size() > 1024) return false;
    if (name[0] == '/') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    const fs::path relative = fs::u8path(name);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return false;
    if (data_file && !is_data_file_name(relative.filename())) {
        reason = "the file name " + name + " is not a data file's (a name ending in .DAT)";
        return false;
    }
    const fs::path joined = folder / relative;
    if (!leads_into_folder(folder, joined)) return false;
    resolved = joined;
    return true;
}
