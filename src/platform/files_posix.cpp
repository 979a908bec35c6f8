// POSIX: std::filesystem takes the bytes of a name as they are. What the file system says of a
// name is asked in file_status_posix.cpp.
#include "files.h"

#include <csignal>
#include <filesystem>

std::filesystem::path path_from_name(const std::string& name) {
    return std::filesystem::path(name);
}

std::string name_from_path(const std::filesystem::path& path) {
    return path.string();
}

std::string name_in_utf8(const std::string& name) {
    return name;
}

void ignore_file_size_signal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
