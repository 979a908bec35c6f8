// Windows: the system's ANSI calls, which read a name in the active code page as fopen does.
// Kept apart from the conversions of names (files_windows.cpp), as on POSIX.
#include "files.h"

#include <windows.h>

namespace {

// The volume and file number of `name`, or false when it cannot be opened to ask.
bool identify_file(const char* name, BY_HANDLE_FILE_INFORMATION& info) {
    // Backup semantics open directories too; asking needs no access to the contents.
    const HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool is_directory(const char* name) {
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool names_same_file(const char* name, const char* other) {
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    if (!identify_file(name, first) || !identify_file(other, second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}
