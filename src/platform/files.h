// Asks the file system about the names the programs are given, reads the companion programs'
// input files whole and writes their files whole or not at all, never over one of a run's
// inputs. A name is bytes as the
// command line brought them: on POSIX the system takes them as they are; on Windows they are in
// the active code page (CP932 on Japanese Windows), as the C runtime's fopen reads them, and are
// asked about through the same code page.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

// True when `name` names a directory.
bool is_directory(const char* name);
// True when `name` names a regular file that exists (through links; a dangling one names none).
// A directory or a device is no file of the user's to lose, and writing to it says why it fails.
bool name_exists(const std::string& name);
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

// ---- the companions' input files (read_file.cpp)

// Opens the file `name` for reading as bytes; a directory is refused on every system. Null, with
// the reason ("it is a directory", or the system's), when it cannot be opened.
std::FILE* open_file_to_read(const char* name, std::string& reason);
// Reads all that is left of the open stream `file` (a file, a pipe or standard input) into
// `bytes`, stopping once more than `limit` bytes are in. False on a read error (errno tells).
bool read_whole_stream(std::FILE* file, std::string& bytes,
                       std::size_t limit = std::numeric_limits<std::size_t>::max());
// Reads the whole file `name` into `bytes` (or more than `limit` of its bytes, where it is
// longer). False, with the reason in `reason`, when it cannot be read (a directory cannot).
bool read_whole_file(const std::string& name, std::string& bytes, std::string& reason,
                     std::size_t limit = std::numeric_limits<std::size_t>::max());

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, so that the program says
// so and removes its temporary file, rather than being ended with the file half-written. POSIX
// only: Windows has no such limit, and there it does nothing.
void ignore_file_size_signal();

// ---- the companions' output files (write_file.cpp; the system's part in write_file_*.cpp)

// True when writing the file `output` would write over the file `input`: the same name, or the
// same file under another name, whether or not that file is there to be read. Inline, so that a
// program that asks only this takes in nothing of the writer's.
inline bool writes_over(const char* output, const char* input) {
    return std::strcmp(output, input) == 0 || names_same_file(output, input);
}
// The first of `inputs` that writing `output` would write over: the same name, or the same file
// under another name (a link, a hard link, a letter case the file system ignores), whether or
// not that input could be read. Null when there is none.
const std::string* input_written_over(const std::string& output, const std::vector<std::string>& inputs);
// The companions' refusal of such an output, to follow "PROGRAM: " (the names as the program's
// console shows them): "OUTPUT: error: would write over the input file INPUT; HOW_TO_AVOID".
std::string output_is_input_message(const std::string& output, const std::string& input, const char* how_to_avoid);

// Who chose an output's name, which decides what a link or a file that is no regular file in
// its place gets.
enum class OutputName {
    // Typed by the user (-o, OUTPUT): written as the shell's ">" would write it, through links.
    user_named,
    // Made by the program itself, beside a file it was given (TAPE.DAT gives TAPE.pdf) or a
    // default (catalog.html): in a shared folder a link or a FIFO of that name is the sharer's,
    // so one is refused, never written through, followed or replaced.
    made_up,
};

// Why the program's own output name `name` cannot be written: "it is a symbolic link" (on
// Windows any reparse point), "it is a directory" or "it is not a regular file" (a FIFO, a
// device, a socket); null when nothing is there or a regular file is. Asks without opening
// anything that could block or answer (a FIFO, a device). In file_status_*.cpp, as quarn asks it.
const char* made_output_refusal(const char* name);
// The companions' refusal of such an output, to follow "PROGRAM: ": "OUTPUT: error: REASON; a
// file this program names itself is only ever written as a regular file of its own, never
// through a link; HOW_TO_AVOID".
std::string made_output_message(const std::string& output, const std::string& reason, const char* how_to_avoid);

// Writes `bytes` to the file `name` whole or not at all: into a new file beside it, renamed over
// it only once every byte is written and the file is closed, with the replaced file's permission
// bits. A file this user may not write, a directory that cannot be written and a read-only file
// system are refused. A stopping signal (Ctrl-C, SIGTERM, SIGHUP) while the new file exists
// removes it, unless the program catches that signal itself. False, with the reason in `reason`
// and `name` as it was, on any failure.
// A `user_named` name is written as the shell's ">" would let this user: through every symbolic
// link, whether the file it names is there yet or not (the links stay); a device or a pipe is
// written to directly, but one that nothing reads (a FIFO without a reader) is refused at once
// rather than waited on. A `made_up` name is refused when made_output_refusal gives a reason,
// and the new file is renamed over the name itself, so that nothing put there meanwhile is
// written through.
bool write_whole_file(const std::string& name, const std::string& bytes, OutputName kind, std::string& reason);
// Copies the file `from` to `to` by read_whole_file and write_whole_file. False, with the
// reason, when either fails.
bool copy_whole_file(const std::string& from, const std::string& to, OutputName kind, std::string& reason);

// Opens quarn's document `name` (a name quarn makes itself) for writing from its start, as a
// regular file that is there or is made: null, with nothing made or changed, when the name is a
// symbolic link (a reparse point on Windows) or anything but a regular file, and when it cannot
// be opened. Never waits on a FIFO. In file_status_*.cpp with the other questions quarn asks, so
// that quarn takes in nothing of the companions' writer.
std::FILE* open_made_output(const char* name);
