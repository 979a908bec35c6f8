// POSIX: open(2) with O_EXCL for the temporary file, rename(2), and a handler for the stopping
// signals that removes the temporary file and then stops the program as the signal would have,
// so that the shell still sees 128 + the signal's number. A program that catches a signal itself
// (to remove its own temporary directory first) keeps its handler: the write is finished, and the
// program stops after it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "write_file_system.h"

namespace fs = std::filesystem;

namespace {

const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int STOP_SIGNAL_COUNT = sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0];

// What a signal handler may read: the temporary file's name, set while `temporary_exists`.
char temporary_name[4096];
volatile sig_atomic_t temporary_exists = 0;
// The signals whose default action our handler stands in for while the temporary file exists.
bool handled[STOP_SIGNAL_COUNT];

extern "C" void remove_temporary_and_stop(int number) {
    // Only async-signal-safe calls here: unlink, signal and raise.
    if (temporary_exists) unlink(temporary_name);
    signal(number, SIG_DFL);
    raise(number);  // delivered with the default action as soon as the handler returns
}

// Blocks the stopping signals, so that the file's existence and `temporary_exists` change
// together; `previous` receives the mask to restore.
void block_stop_signals(sigset_t& previous) {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int number : STOP_SIGNALS) sigaddset(&stops, number);
    sigprocmask(SIG_BLOCK, &stops, &previous);
}

// Our handler for each stopping signal that has its default action now.
void handle_stop_signals() {
    for (int i = 0; i < STOP_SIGNAL_COUNT; ++i) {
        struct sigaction current;
        handled[i] = sigaction(STOP_SIGNALS[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                     current.sa_handler == SIG_DFL;
        if (!handled[i]) continue;
        struct sigaction ours;
        std::memset(&ours, 0, sizeof ours);
        ours.sa_handler = remove_temporary_and_stop;
        sigemptyset(&ours.sa_mask);
        sigaction(STOP_SIGNALS[i], &ours, nullptr);
    }
}

// The default actions back, and the name forgotten; called with the signals blocked.
void forget_temporary_file() {
    temporary_exists = 0;
    for (int i = 0; i < STOP_SIGNAL_COUNT; ++i) {
        if (handled[i]) signal(STOP_SIGNALS[i], SIG_DFL);
        handled[i] = false;
    }
}

}  // namespace

bool may_write_file(const fs::path& path, std::string& reason) {
    // Opened without O_TRUNC: nothing of the file changes; O_NONBLOCK in case it became a pipe,
    // O_NOFOLLOW in case it became a link.
    const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(descriptor);
    return true;
}

std::FILE* open_device_to_write(const fs::path& path, std::string& reason) {
    // O_NONBLOCK makes the open of a FIFO that nothing reads fail with ENXIO at once; once open,
    // the writes block again as the shell's would.
    const int descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags != -1) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        close(descriptor);
    }
    return file;
}

std::FILE* create_temporary_file(const fs::path& path, const fs::path& replaced, bool& name_taken,
                                 std::string& reason) {
    name_taken = false;
    const std::string& name = path.native();
    if (name.size() >= sizeof temporary_name) {
        reason = std::strerror(ENAMETOOLONG);
        return nullptr;
    }
    sigset_t previous;
    block_stop_signals(previous);
    const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int error = errno;
    if (descriptor >= 0) {
        std::memcpy(temporary_name, name.c_str(), name.size() + 1);
        temporary_exists = 1;
        handle_stop_signals();
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (descriptor < 0) {
        name_taken = error == EEXIST;
        reason = std::strerror(error);
        return nullptr;
    }
    struct stat old;
    if (!replaced.empty() && lstat(replaced.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The owner first, since a change of owner would clear bits set before it. Only root may
        // give a file away; anyone else gets it as their own, as a copy would be, and goes on.
        const bool owner_kept = fchown(descriptor, old.st_uid, old.st_gid) == 0;
        static_cast<void>(owner_kept);
        fchmod(descriptor, old.st_mode & 0777);
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        close(descriptor);
        remove_temporary_file(path);
    }
    return file;
}

bool put_temporary_file(const fs::path& path, const fs::path& target, std::string& reason) {
    sigset_t previous;
    block_stop_signals(previous);
    const bool renamed = rename(path.c_str(), target.c_str()) == 0;
    const int error = errno;
    if (renamed) forget_temporary_file();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!renamed) reason = std::strerror(error);
    return renamed;
}

void remove_temporary_file(const fs::path& path) {
    sigset_t previous;
    block_stop_signals(previous);
    unlink(path.c_str());
    forget_temporary_file();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}
