// The companions' names, by quarn's rule or by extension. Names enter and leave std::filesystem
// through the platform's conversions, in the active code page on Windows.
#include <filesystem>
#include <vector>

#include "paths.h"

std::string replace_last_three(const std::string& argument, const char* letters) {
    std::vector<char> name(argument.size() + 1);
    replace_last_three(argument.c_str(), argument.size(), letters, name.data(), name.size());
    return std::string(name.data(), argument.size());
}

std::string default_output_name(const std::string& input, const std::string& extension) {
    std::filesystem::path name = path_from_name(input);
    name.replace_extension(extension);
    return name_from_path(name);
}
