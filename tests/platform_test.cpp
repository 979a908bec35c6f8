#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/console.h"
#include "platform/files.h"

// Whether Shift-JIS texts are shown converted follows the locale's variables as setlocale reads
// them: the first one set decides, and only its character set counts.
TEST(LocaleWantsUtf8, FirstVariableSetDecides) {
    struct Case {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        bool want;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"C.UTF-8", nullptr, nullptr, true},
        {nullptr, "ja_JP.utf8", nullptr, true},
        {nullptr, nullptr, "en_US.UTF8", true},
        {"", "", "de_DE.UTF-8@euro", true},
        {nullptr, nullptr, "ja_JP.eucJP", false},
        {nullptr, nullptr, "ja_JP.SJIS", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "UTF-8", false},          // no character set after a dot
        {nullptr, nullptr, "en_US.UTF-16", false},
        {"C", nullptr, "C.UTF-8", false},            // LC_ALL wins over LANG
        {nullptr, "POSIX", "C.UTF-8", false},        // and LC_CTYPE too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_ctype ? c.lc_ctype : "-") + " " +
                     (c.lang ? c.lang : "-"));
        const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
        const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i] == nullptr) {
                unsetenv(names[i]);
            } else {
                setenv(names[i], values[i], 1);
            }
        }
        EXPECT_EQ(locale_wants_utf8(), c.want);
    }
}

// ---- the companions' output files

namespace {

namespace fs = std::filesystem;

// A scratch directory, removed with everything in it.
struct Scratch {
    fs::path dir;
    Scratch() {
        char name[] = "/tmp/quarn-write-XXXXXX";
        dir = mkdtemp(name);
    }
    ~Scratch() {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(dir, error))
            if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(dir, error);
    }
};

void put_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every temporary file left anywhere under `dir`.
std::string temporaries_in(const fs::path& dir) {
    std::string left;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir, error))
        if (entry.path().extension() == ".tmp") left += entry.path().string() + " ";
    return left;
}

unsigned permission_bits(const fs::path& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Runs `job` in a child process, as the user nobody when we are root (who may write anything);
// the child's exit status, or -1 when it did not exit.
int run_unprivileged(const std::function<int()>& job) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(98);
        _exit(job());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The file a name stands for is written whole, through links as the shell's ">" goes through
// them; what cannot be written is refused with the system's reason and nothing changes.
TEST(WriteWholeFile, WritesTheFileTheNameStandsFor) {
    struct Case {
        const char* shows;
        std::function<void(const fs::path&)> setup;
        const char* name;     // what is written, in the scratch directory
        const char* written;  // the file that must then hold the new text; null: refused
        const char* reason;   // why it was refused
        std::vector<const char*> links;  // what must still be links afterwards
    };
    const Case cases[] = {
        {"a new file", [](const fs::path&) {}, "out", "out", "", {}},
        {"a file replaced", [](const fs::path& d) { put_text(d / "out", "old"); }, "out", "out", "", {}},
        {"through a link to a file",
         [](const fs::path& d) {
             put_text(d / "real", "old");
             fs::create_symlink("real", d / "link");
         },
         "link", "real", "", {"link"}},
        {"through a link to a file not there yet", [](const fs::path& d) { fs::create_symlink("sub/new", d / "link"); },
         "link", "sub/new", "", {"link"}},
        {"through a chain of links, the last dangling",
         [](const fs::path& d) {
             fs::create_symlink("second", d / "first");
             fs::create_symlink("sub/end", d / "second");
         },
         "first", "sub/end", "", {"first", "second"}},
        {"a relative link in a folder, from there",
         [](const fs::path& d) {
             put_text(d / "real", "old");
             fs::create_symlink("../real", d / "sub/up");
         },
         "sub/up", "real", "", {"sub/up"}},
        {"an absolute link", [](const fs::path& d) { fs::create_symlink(d / "sub/abs", d / "link"); }, "link", "sub/abs",
         "", {"link"}},
        {"a loop of links",
         [](const fs::path& d) {
             fs::create_symlink("two", d / "one");
             fs::create_symlink("one", d / "two");
         },
         "one", nullptr, "Too many levels of symbolic links", {"one", "two"}},
        {"a link into a folder that is not there", [](const fs::path& d) { fs::create_symlink("none/x", d / "link"); },
         "link", nullptr, "No such file or directory", {"link"}},
        {"a directory", [](const fs::path&) {}, "sub", nullptr, "it is a directory", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        Scratch scratch;
        fs::create_directory(scratch.dir / "sub");
        c.setup(scratch.dir);
        std::string reason;
        const bool written =
            write_whole_file((scratch.dir / c.name).string(), "new\r\n", OutputName::user_named, reason);
        EXPECT_EQ(written, c.written != nullptr);
        EXPECT_EQ(reason, c.reason);
        if (c.written != nullptr) {
            EXPECT_EQ(text_of(scratch.dir / c.written), "new\r\n");
        } else if (fs::exists(scratch.dir / "real")) {
            EXPECT_EQ(text_of(scratch.dir / "real"), "old");
        }
        for (const char* link : c.links) EXPECT_TRUE(fs::is_symlink(scratch.dir / link)) << link;
        EXPECT_EQ(temporaries_in(scratch.dir), "");
    }
}

// A name the program makes itself (beside a data file in what may be a shared folder) is only
// ever written as a regular file of its own: a link in its place, whatever it names, a FIFO or
// a directory is refused with one reason, nothing is created or changed anywhere, and nothing
// waits on the FIFO. quarn's own opener of its document refuses the same names.
TEST(WriteWholeFile, RefusesLinksAndOtherFilesInPlaceOfAMadeUpName) {
    struct Case {
        const char* shows;
        std::function<void(const fs::path&)> setup;
        const char* reason;  // null: written as a regular file of its own
    };
    const Case cases[] = {
        {"nothing there", [](const fs::path&) {}, nullptr},
        {"a regular file", [](const fs::path& d) { put_text(d / "shared/out", "old"); }, nullptr},
        {"a hard link to a file outside, a regular file of its own",
         [](const fs::path& d) { fs::create_hard_link(d / "outside/file", d / "shared/out"); }, nullptr},
        {"a link to a file outside",
         [](const fs::path& d) { fs::create_symlink("../outside/file", d / "shared/out"); }, "it is a symbolic link"},
        {"an absolute link to a file outside",
         [](const fs::path& d) { fs::create_symlink(d / "outside/file", d / "shared/out"); }, "it is a symbolic link"},
        {"a dangling link to a file not there yet",
         [](const fs::path& d) { fs::create_symlink("../outside/new", d / "shared/out"); }, "it is a symbolic link"},
        {"a link to a device", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "shared/out"); },
         "it is a symbolic link"},
        {"a link to itself", [](const fs::path& d) { fs::create_symlink("out", d / "shared/out"); },
         "it is a symbolic link"},
        {"a FIFO", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "shared/out").c_str(), 0666), 0); },
         "it is not a regular file"},
        {"a directory", [](const fs::path& d) { fs::create_directory(d / "shared/out"); }, "it is a directory"},
    };
    for (const Case& c : cases) {
        for (const bool quarns : {false, true}) {
            SCOPED_TRACE(std::string(c.shows) + (quarns ? ", opened by quarn" : ", by the companions' writer"));
            Scratch scratch;
            fs::create_directory(scratch.dir / "shared");
            fs::create_directory(scratch.dir / "outside");
            put_text(scratch.dir / "outside/file", "theirs");
            c.setup(scratch.dir);
            const fs::path out = scratch.dir / "shared/out";
            const char* refusal = made_output_refusal(out.c_str());
            EXPECT_STREQ(refusal, c.reason);
            bool written = false;
            std::string reason;
            if (quarns) {
                std::FILE* file = open_made_output(out.c_str());
                written = file != nullptr;
                if (file != nullptr) {
                    std::fputs("new", file);
                    written = std::fclose(file) == 0;
                }
            } else {
                written = write_whole_file(out.string(), "new", OutputName::made_up, reason);
                EXPECT_EQ(reason, c.reason != nullptr ? c.reason : "");
            }
            EXPECT_EQ(written, c.reason == nullptr);
            if (written) {
                struct stat status;
                ASSERT_EQ(lstat(out.c_str(), &status), 0);
                EXPECT_TRUE(S_ISREG(status.st_mode));
                EXPECT_EQ(text_of(out), "new");
            }
            // What was there is as it was: the outside file (unless a hard link is the name
            // itself), no new file outside, the link still a link.
            if (std::string(c.shows).find("hard link") == std::string::npos) {
                EXPECT_EQ(text_of(scratch.dir / "outside/file"), "theirs");
            }
            EXPECT_FALSE(fs::exists(scratch.dir / "outside/new"));
            std::error_code error;
            if (c.reason != nullptr && std::string(c.reason) == "it is a symbolic link") {
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out, error)));
            }
            EXPECT_EQ(temporaries_in(scratch.dir), "");
        }
    }
    EXPECT_STREQ(made_output_refusal("/dev/null"), "it is not a regular file");
    std::string reason;
    EXPECT_FALSE(write_whole_file("/dev/null", "new", OutputName::made_up, reason));
    EXPECT_EQ(reason, "it is not a regular file");
    EXPECT_EQ(open_made_output("/dev/null"), nullptr);
}

// A user's own name keeps the shell's ways with a device or a pipe, except that a FIFO nothing
// reads is refused at once rather than waited on for ever; one with a reader is written to.
TEST(WriteWholeFile, WritesAUsersFifoOnlyWhenSomethingReadsIt) {
    Scratch scratch;
    const fs::path fifo = scratch.dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::string reason;
    EXPECT_FALSE(write_whole_file(fifo.string(), "new", OutputName::user_named, reason));
    EXPECT_EQ(reason, "No such device or address");
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(write_whole_file(fifo.string(), "new", OutputName::user_named, reason)) << reason;
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "new");
    close(reader);
    EXPECT_TRUE(write_whole_file("/dev/null", "new", OutputName::user_named, reason)) << reason;
}

// A replaced file keeps its permission bits, which the umask would not give a new one.
TEST(WriteWholeFile, KeepsTheReplacedFilesPermissions) {
    for (const unsigned mode : {0604u, 0600u, 0755u, 0640u}) {
        SCOPED_TRACE(mode);
        Scratch scratch;
        put_text(scratch.dir / "out", "old");
        chmod((scratch.dir / "out").c_str(), mode);
        std::string reason;
        EXPECT_TRUE(write_whole_file((scratch.dir / "out").string(), "new", OutputName::user_named, reason)) << reason;
        EXPECT_EQ(permission_bits(scratch.dir / "out"), mode);
    }
}

// What this user could not write through the shell is refused, not replaced by the rename:
// a write-protected file, a file or a new one in a folder that cannot be written.
TEST(WriteWholeFile, RefusesWhatTheUserMayNotWrite) {
    struct Case {
        const char* shows;
        const char* name;
    };
    const Case cases[] = {
        {"a write-protected file", "locked"},
        {"a new file in a folder that cannot be written", "shut/new"},
        {"a writable file in a folder that cannot be written", "shut/open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        Scratch scratch;
        put_text(scratch.dir / "locked", "old");
        chmod((scratch.dir / "locked").c_str(), 0444);
        fs::create_directory(scratch.dir / "shut");
        put_text(scratch.dir / "shut/open", "old");
        chmod((scratch.dir / "shut/open").c_str(), 0666);
        chmod((scratch.dir / "shut").c_str(), 0555);
        chmod(scratch.dir.c_str(), 0755);
        // Everything nobody's own, so that only the permission bits stand in the way.
        if (geteuid() == 0) {
            for (const char* part : {"", "locked", "shut", "shut/open"})
                ASSERT_EQ(chown((scratch.dir / part).c_str(), 65534, 65534), 0);
        }
        const fs::path name = scratch.dir / c.name;
        const int status = run_unprivileged([&] {
            std::string reason;
            if (write_whole_file(name.string(), "new", OutputName::user_named, reason)) return 1;
            return reason == "Permission denied" ? 0 : 2;
        });
        EXPECT_EQ(status, 0) << "1: written, 2: another reason";
        EXPECT_EQ(text_of(scratch.dir / "locked"), "old");
        EXPECT_EQ(permission_bits(scratch.dir / "locked"), 0444u);
        EXPECT_EQ(text_of(scratch.dir / "shut/open"), "old");
        EXPECT_EQ(temporaries_in(scratch.dir), "");
        EXPECT_FALSE(fs::exists(scratch.dir / "shut/new"));
    }
}

// A read-only file system refuses both a new file and a replaced one. It takes a mount of our
// own, in a mount namespace of the child's.
TEST(WriteWholeFile, RefusesAReadOnlyFileSystem) {
    Scratch scratch;
    const fs::path mounted = scratch.dir / "ro";
    fs::create_directory(mounted);
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mounted.c_str(), "tmpfs", 0, nullptr) != 0)
            _exit(77);
        put_text(mounted / "old", "old");
        if (mount("none", mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) _exit(77);
        for (const char* name : {"old", "new"}) {
            std::string reason;
            if (write_whole_file((mounted / name).string(), "new", OutputName::user_named, reason)) _exit(1);
            if (reason != "Read-only file system") _exit(2);
        }
        _exit(text_of(mounted / "old") == "old" && !fs::exists(mounted / "new") ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of our own here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: another reason, 3: the files changed";
}

// A stopping signal while the file is being written removes the temporary file and then ends
// the program as the signal would have; a program that catches the signal itself keeps its
// handler, and the write is finished. The child writes 64 MB; the signal goes as soon as its
// temporary file appears.
TEST(WriteWholeFile, RemovesItsTemporaryFileWhenStopped) {
    struct Case {
        int signal;
        bool program_catches;
    };
    const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, true}, {SIGTERM, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.program_catches ? ", caught by the program" : ""));
        Scratch scratch;
        const fs::path out = scratch.dir / "out";
        put_text(out, "old");
        const std::string bytes(std::size_t{64} << 20, 'x');
        const int watch = inotify_init();
        ASSERT_GE(watch, 0);
        inotify_add_watch(watch, scratch.dir.c_str(), IN_CREATE);
        const pid_t child = fork();
        if (child == 0) {
            static volatile sig_atomic_t stopped = 0;
            if (c.program_catches) signal(c.signal, [](int) { stopped = 1; });
            std::string reason;
            const bool written = write_whole_file(out.string(), bytes, OutputName::user_named, reason);
            _exit(written && (!c.program_catches || stopped) ? 0 : 1);
        }
        char event[sizeof(inotify_event) + 256];
        ASSERT_GT(read(watch, event, sizeof event), 0);
        kill(child, c.signal);
        close(watch);
        int status = 0;
        waitpid(child, &status, 0);
        if (c.program_catches) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(fs::file_size(out), bytes.size());
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
            EXPECT_EQ(text_of(out), "old");
        }
        EXPECT_EQ(temporaries_in(scratch.dir), "");
    }
}

// The one check of an output against the inputs: the same name, or the same file under another
// name, whether the input is there or not.
TEST(InputWrittenOver, FindsTheInputThatIsTheOutput) {
    Scratch scratch;
    const std::string dir = scratch.dir.string() + "/";
    put_text(dir + "data", "x");
    put_text(dir + "other", "x");
    fs::create_symlink("data", dir + "link");
    fs::create_hard_link(dir + "data", dir + "hard");
    struct Case {
        const char* output;
        const char* want;  // the input found; null: none
        const char* shows;
    };
    const Case cases[] = {
        {"data", "data", "the same name"},
        {"link", "data", "a link to an input"},
        {"hard", "data", "a hard link to an input"},
        {"missing", "missing", "the same name of a file not there"},
        {"other", nullptr, "another file"},
        {"new", nullptr, "a new file"},
    };
    const std::vector<std::string> inputs = {dir + "data", dir + "missing"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::string* found = input_written_over(dir + c.output, inputs);
        if (c.want == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, dir + c.want);
        }
    }
}
