// Opening the browser on POSIX: xdg-open, started without a shell in a process of its own that
// we do not wait for (it may stay as long as the browser does).
#include "browser.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The exit status of the go-between when xdg-open cannot be started.
constexpr int NOT_STARTED = 127;

}  // namespace

bool open_in_browser(const std::string& address) {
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
        char program[] = "xdg-open";
        std::string copy = address;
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
