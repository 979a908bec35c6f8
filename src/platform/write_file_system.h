// The system's part of write_whole_file (write_file.cpp), one file per system: what a made-up
// output name holds now (made_output_refusal, files.h), whether this user may write a file that
// is there, the device written to directly, the temporary file beside it, and putting that file
// in place. Only one temporary file exists at a time, and its name is kept where a stopping
// signal can find it and remove the file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// True when this user could open the existing file `path` for writing, as the shell's ">" does;
// else false with the reason ("Permission denied", "Read-only file system"). A link put in its
// place meanwhile is not followed.
bool may_write_file(const std::filesystem::path& path, std::string& reason);

// Opens the existing device or pipe `path` (a user's output, never a made-up one) for writing
// as the shell's ">" does, except that a FIFO with no reader is refused ("No such device or
// address") rather than waited on for ever. Null with the reason on failure.
std::FILE* open_device_to_write(const std::filesystem::path& path, std::string& reason);

// Makes the new file `path`, which must not exist yet (`name_taken` is set when it does), open
// for writing; when `replaced` names an existing file, with its owner (where allowed) and its
// permission bits. From here until put_temporary_file or remove_temporary_file, a stopping signal
// removes it. Null with the reason on failure.
std::FILE* create_temporary_file(const std::filesystem::path& path, const std::filesystem::path& replaced,
                                 bool& name_taken, std::string& reason);

// Renames the closed temporary file `path` over `target`. False with the reason, the temporary
// file then still there for remove_temporary_file.
bool put_temporary_file(const std::filesystem::path& path, const std::filesystem::path& target, std::string& reason);

// Removes the temporary file `path`.
void remove_temporary_file(const std::filesystem::path& path);
