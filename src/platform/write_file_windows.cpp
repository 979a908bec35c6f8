// Windows: CreateFileW with CREATE_NEW for the temporary file, MoveFileExW to put it in place,
// and a console control handler that removes the temporary file on Ctrl-C, Ctrl-Break or the
// console's closing. The file is opened with FILE_SHARE_DELETE so that the handler, which runs on
// a thread of its own while the write goes on, can delete it; the handler then passes the event
// on, to the program's own handler or to the default one that ends the process.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "write_file_system.h"

namespace fs = std::filesystem;

namespace {

wchar_t temporary_name[32768];
volatile LONG temporary_exists = 0;

BOOL WINAPI remove_temporary_on_stop(DWORD) {
    if (InterlockedCompareExchange(&temporary_exists, 0, 1) == 1) DeleteFileW(temporary_name);
    return FALSE;
}

// The reason for the system's error `error` in the C runtime's words, as the other programs'
// messages give it ("Permission denied"), rather than in the system's sentences.
std::string error_text(DWORD error) {
    struct Meaning {
        DWORD error;
        int number;
    };
    static const Meaning meanings[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},      {ERROR_PATH_NOT_FOUND, ENOENT},   {ERROR_INVALID_NAME, ENOENT},
        {ERROR_ACCESS_DENIED, EACCES},       {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_LOCK_VIOLATION, EACCES},
        {ERROR_WRITE_PROTECT, EROFS},        {ERROR_DISK_FULL, ENOSPC},        {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_FILE_EXISTS, EEXIST},         {ERROR_ALREADY_EXISTS, EEXIST},   {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_NOT_SAME_DEVICE, EXDEV},
    };
    for (const Meaning& meaning : meanings)
        if (meaning.error == error) return std::strerror(meaning.number);
    return "Windows error " + std::to_string(error);
}

std::string last_error_text() { return error_text(GetLastError()); }

void forget_temporary_file() {
    InterlockedExchange(&temporary_exists, 0);
    SetConsoleCtrlHandler(remove_temporary_on_stop, FALSE);
}

}  // namespace

bool may_write_file(const fs::path& path, std::string& reason) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = last_error_text();
        return false;
    }
    CloseHandle(handle);
    return true;
}

std::FILE* open_device_to_write(const fs::path& path, std::string& reason) {
    // A named pipe with no server fails to open at once here: nothing waits.
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) reason = std::strerror(errno);
    return file;
}

std::FILE* create_temporary_file(const fs::path& path, const fs::path&, bool& name_taken, std::string& reason) {
    // The replaced file's attributes need no copying: a read-only one is refused before this.
    name_taken = false;
    const std::wstring& name = path.native();
    if (name.size() >= sizeof temporary_name / sizeof temporary_name[0]) {
        reason = "the name is too long";
        return nullptr;
    }
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        name_taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        reason = error_text(error);
        return nullptr;
    }
    std::wmemcpy(temporary_name, name.c_str(), name.size() + 1);
    InterlockedExchange(&temporary_exists, 1);
    SetConsoleCtrlHandler(remove_temporary_on_stop, TRUE);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr) {
        reason = "cannot open the temporary file";
        if (descriptor >= 0) {
            _close(descriptor);
        } else {
            CloseHandle(handle);
        }
        remove_temporary_file(path);
    }
    return file;
}

bool put_temporary_file(const fs::path& path, const fs::path& target, std::string& reason) {
    if (!MoveFileExW(path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        reason = last_error_text();
        return false;
    }
    forget_temporary_file();
    return true;
}

void remove_temporary_file(const fs::path& path) {
    forget_temporary_file();
    DeleteFileW(path.c_str());
}
