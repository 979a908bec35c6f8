// Asks the file system about the names the programs are given. A name is bytes as the command
// line brought them: on POSIX the system takes them as they are; on Windows they are in the
// active code page (CP932 on Japanese Windows), as the C runtime's fopen reads them, and are
// asked about through the same code page.
#pragma once

#include <filesystem>
#include <string>

// True when `name` names a directory.
bool is_directory(const char* name);
// True when both names exist and name the very same file (the same file system and file number,
// so links and letter case that the file system ignores count too).
bool names_same_file(const char* name, const char* other);

// A name as std::filesystem takes it, and back: on Windows converted through the active code
// page, as the system's narrow calls do (std::filesystem's own conversion of narrow names goes
// through the C runtime's locale and gets names outside ASCII wrong); on POSIX the same bytes.
std::filesystem::path path_from_name(const std::string& name);
std::string name_from_path(const std::filesystem::path& path);
// A name for a UTF-8 text (a message that quotes UTF-8 files): on Windows converted from the
// active code page; on POSIX the same bytes, whatever they are.
std::string name_in_utf8(const std::string& name);

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, so that the program says
// so and removes its temporary file, rather than being ended with the file half-written. POSIX
// only: Windows has no such limit, and there it does nothing.
void ignore_file_size_signal();
