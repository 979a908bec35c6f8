// POSIX: the C library's stat and open. Kept apart from the conversions of names to
// std::filesystem (files_posix.cpp), so that quarn, which asks only these, loads the C library
// alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"

bool is_directory(const char* name) {
    struct stat status;
    return stat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

bool names_same_file(const char* name, const char* other) {
    struct stat first, second;
    if (stat(name, &first) != 0 || stat(other, &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

const char* made_output_refusal(const char* name) {
    struct stat status;
    // lstat: the name itself, never what a link in its place names.
    if (lstat(name, &status) != 0) return nullptr;
    if (S_ISLNK(status.st_mode)) return "it is a symbolic link";
    if (S_ISDIR(status.st_mode)) return "it is a directory";
    if (!S_ISREG(status.st_mode)) return "it is not a regular file";
    return nullptr;
}

std::FILE* open_made_output(const char* name) {
    // Asked first, so that a FIFO or a device is never opened at all (a tape drive rewinds when
    // opened); the open itself refuses a link (O_NOFOLLOW) or a FIFO (O_NONBLOCK) put there since.
    if (made_output_refusal(name) != nullptr) return nullptr;
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    struct stat status;
    // Emptied only once it is known to be a regular file.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(descriptor, 0) != 0) {
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) close(descriptor);
    return file;
}
