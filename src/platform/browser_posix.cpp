// Opening the browser on POSIX: the page written with open(2) at mode 0600, refusing a name that
// is there already (a link put in its place included); xdg-open started on it without a shell in
// a process of its own that we do not wait for (it may stay as long as the browser does), with
// none of our descriptors.
#include "browser.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process_posix.h"

extern char** environ;

namespace {

// The exit status of the go-between when xdg-open cannot be started.
constexpr int NOT_STARTED = 127;

bool write_page(const std::string& name, const std::string& page, std::string& reason) {
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        reason = name + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < page.size()) {
        const ssize_t n = write(file, page.data() + written, page.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool closed = close(file) == 0;
    if (written == page.size() && closed) return true;
    reason = name + ": cannot be written";
    unlink(name.c_str());
    return false;
}

}  // namespace

bool open_in_browser(const std::string& address, const std::filesystem::path& directory, std::string& reason) {
    const std::string page = (directory / "open.html").string();
    if (!write_page(page, redirect_page(address), reason)) return false;
    reason = "xdg-open could not be started";
    // A go-between starts xdg-open and ends at once, so that xdg-open is no child of ours to
    // wait for and leaves no zombie behind.
    const pid_t between = fork();
    if (between < 0) return false;
    if (between == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // A browser that xdg-open starts may outlive us: with our listening socket it would keep
        // our port, with a connection keep it open after we close it.
        close_other_descriptors_on_exec(3);
        char program[] = "xdg-open";
        std::string copy = page;
        char* arguments[] = {program, &copy[0], nullptr};
        pid_t opener = 0;
        _exit(posix_spawnp(&opener, program, nullptr, nullptr, arguments, environ) == 0 ? 0 : NOT_STARTED);
    }
    int status = 0;
    while (waitpid(between, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
