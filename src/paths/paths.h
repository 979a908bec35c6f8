// The names of the files the programs make: the output name that quarn forms from its argument
// (shared by quarn and quarn-check, which must agree on which file quarn would write), the same
// rule for the companions' files beside a data file (quarn-pdf's PDF and preview, which
// quarn-catalog looks for), quarn-convert's default output name, and whether a name leads
// (through its links) into a folder, for the programs that serve or list a folder. Above the platform module,
// which answers the questions to the file system (platform/files.h): on POSIX the C library's
// stat, so that a run of quarn loads the C library alone.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "../platform/files.h"

// Room for the output name: longer arguments name no file the system would open.
constexpr std::size_t NAME_SIZE = 4096;

// Forms into `name` (`size` bytes) the `length` bytes of `argument` and its NUL with the last three
// bytes replaced by `letters` (three of them; a shorter argument gets as many of the last letters
// as it has bytes). False when the argument does not fit. The one rule behind every name below.
bool replace_last_three(const char* argument, std::size_t length, const char* letters, char* name,
                        std::size_t size);
// Forms the output name: the argument with its last three bytes replaced by 't', 'e', 'x' (an
// argument of fewer bytes gets as many of the last of those letters). False when the argument
// does not fit `size` bytes.
bool make_output_name(const char* argument, char* name, std::size_t size);

// ---- the companions' names (output_names.cpp; quarn itself uses none of these)

// The name quarn's rule gives a file made from `argument`: the argument with its last three bytes
// replaced by `letters` (three of them); an argument of fewer bytes gets as many of the last
// letters as it has bytes.
std::string replace_last_three(const std::string& argument, const char* letters);

// The default output name: `input` with its extension replaced by `extension` (".DAT", ".txt"),
// or with `extension` added when it has none.
std::string default_output_name(const std::string& input, const std::string& extension);

// ---- the folder a file must lie in (folder.cpp; quarn itself uses none of this)

// True when `path` leads into the folder `folder` (canonical) or is it: a file that is there,
// through every link to where it lies; a name not there yet, by the folder it would be made in.
// A link that leads nowhere is refused, since writing through it would make a file wherever it
// points; so is a name the system cannot follow.
bool leads_into_folder(const std::filesystem::path& folder, const std::filesystem::path& path);
