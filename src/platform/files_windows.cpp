// Windows: the system's ANSI calls, which read a name in the active code page as fopen does.
// (std::filesystem would read the bytes through the C locale instead and miss every name
// outside ASCII.) What the file system says of a name is asked in file_status_windows.cpp.
#include "files.h"

#include <windows.h>

std::filesystem::path path_from_name(const std::string& name) {
    if (name.empty()) return std::filesystem::path();
    const int size = static_cast<int>(name.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), size, &wide[0], length);
    return std::filesystem::path(wide);
}

std::string name_from_path(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, &name[0], length, nullptr, nullptr);
    return name;
}

std::string name_in_utf8(const std::string& name) {
    const std::filesystem::path path = path_from_name(name);
    const std::wstring& wide = path.native();
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &text[0], length, nullptr, nullptr);
    return text;
}

void ignore_file_size_signal() {}
