// Output names. Whether a name is a directory or the same file as another is the platform's
// question (platform/files_*.cpp).
#include "paths.h"

#include <cstring>

bool make_output_name(const char* argument, char* name, std::size_t size) {
    const std::size_t length = std::strlen(argument);
    if (length >= size) return false;
    std::memcpy(name, argument, length + 1);
    static const char EXTENSION[] = "tex";
    const std::size_t replaced = length < 3 ? length : 3;
    std::memcpy(name + length - replaced, EXTENSION + 3 - replaced, replaced);
    return true;
}
