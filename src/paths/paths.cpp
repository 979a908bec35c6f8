// Output names. Whether a name is a directory or the same file as another is the platform's
// question (platform/files_*.cpp).
#include "paths.h"

#include <cstring>

bool replace_last_three(const char* argument, std::size_t length, const char* letters, char* name,
                        std::size_t size) {
    if (length >= size) return false;
    std::memcpy(name, argument, length + 1);
    const std::size_t replaced = length < 3 ? length : 3;
    std::memcpy(name + length - replaced, letters + 3 - replaced, replaced);
    return true;
}

bool make_output_name(const char* argument, char* name, std::size_t size) {
    return replace_last_three(argument, std::strlen(argument), "tex", name, size);
}
