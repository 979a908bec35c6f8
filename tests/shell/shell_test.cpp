/*
 * Runs the command-line parser and the standard-error message functions through tables of cases,
 * comparing exact results. For parsing, each case gets a fresh option table whose callbacks log
 * into one Taken, so the test sees both what the parser returned and which callbacks it called, in
 * what order. For messages, each case is a closure run while standard error is captured. The text
 * describing a case goes into a scoped trace, so a failure names its row.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// What the table below took, in order: "name=value" for each option met.
struct Taken {
    std::vector<std::string> options;
};

// The callbacks keep a reference to taken, so it must outlive the returned table. The table mixes
// options with and without a short letter, and with and without a value, to reach each parsing
// path.
std::vector<ShellOption> test_table(Taken& taken) {
    const auto record = [&taken](const char* name) {
        return [&taken, name](const std::string& value, std::string& error) {
            // Logged before the verdict, so a refused value still shows up: "--tape bad" leaves
            // "tape=bad" in the log. A flag arrives with an empty value and is logged as
            // "recursive=".
            taken.options.push_back(std::string(name) + "=" + value);
            // Set even when the value is accepted. Since successful cases expect an empty error,
            // the parser must not let this text through unless the callback returned false.
            error = std::string("--") + name + " refuses '" + value + "'";
            return value != "bad";
        };
    };
    return {
        {'o', "output", true, record("output")},
        {'\0', "tape", true, record("tape")},
        {'r', "recursive", false, record("recursive")},
        {'\0', "png", false, record("png")},
    };
}

TEST(ParseCommandLine, ReadsEachForm) {
    struct Case {
        std::vector<std::string> arguments;
        bool parsed;
        std::vector<std::string> taken;
        std::vector<std::string> operands;
        bool help, version;
        std::string error;
        const char* shows;
    };
    const Case cases[] = {
        {{}, true, {}, {}, false, false, "", "nothing at all"},
        {{"--tape=C60", "a.dat"}, true, {"tape=C60"}, {"a.dat"}, false, false, "", "--opt=VALUE"},
        {{"--tape", "C60", "a.dat"}, true, {"tape=C60"}, {"a.dat"}, false, false, "", "--opt VALUE"},
        {{"-o", "x.pdf", "a.dat"}, true, {"output=x.pdf"}, {"a.dat"}, false, false, "", "-o VALUE"},
        {{"--output", "-x.pdf"}, true, {"output=-x.pdf"}, {}, false, false, "", "a value that starts with '-'"},
        {{"--tape="}, true, {"tape="}, {}, false, false, "", "an empty value after '=' is the option's to judge"},
        {{"--tape=a=b"}, true, {"tape=a=b"}, {}, false, false, "", "only the first '=' ends the name"},
        {{"a.dat", "-r", "b.dat"}, true, {"recursive="}, {"a.dat", "b.dat"}, false, false, "",
         "options among the operands"},
        {{"--recursive", "--png"}, true, {"recursive=", "png="}, {}, false, false, "", "long flags"},
        {{"--tape", "C46", "--tape=C60"}, true, {"tape=C46", "tape=C60"}, {}, false, false, "",
         "a repeated option is taken each time, in order"},
        {{"-", "a.dat"}, true, {}, {"-", "a.dat"}, false, false, "", "- is an operand"},
        {{"--", "-r", "--tape", "--"}, true, {}, {"-r", "--tape", "--"}, false, false, "",
         "after -- every argument is an operand, -- too"},
        {{"-h"}, true, {}, {}, true, false, "", "-h"},
        {{"--help", "a.dat"}, true, {}, {"a.dat"}, true, false, "", "--help"},
        {{"--version"}, true, {}, {}, false, true, "", "--version"},
        {{"--", "--help"}, true, {}, {"--help"}, false, false, "", "--help after -- is a file"},
        {{"--x", "a.dat"}, false, {}, {}, false, false, "unknown option --x", "unknown long option"},
        {{"-x"}, false, {}, {}, false, false, "unknown option -x", "unknown short option"},
        {{"-ro"}, false, {}, {}, false, false, "unknown option -ro", "short options are not bundled"},
        {{"--tap", "C60"}, false, {}, {}, false, false, "unknown option --tap", "no abbreviations"},
        {{"--x=1"}, false, {}, {}, false, false, "unknown option --x", "unknown, with a value"},
        {{"--help=1"}, false, {}, {}, false, false, "--help takes no value", "--help takes no value"},
        {{"a.dat", "--tape"}, false, {}, {"a.dat"}, false, false, "--tape needs a value", "missing value, long"},
        {{"-o"}, false, {}, {}, false, false, "-o needs a value", "missing value, short"},
        {{"--png=yes"}, false, {}, {}, false, false, "--png takes no value", "a flag given a value"},
        {{"--tape", "bad", "a.dat"}, false, {"tape=bad"}, {}, false, false, "--tape refuses 'bad'",
         "the option's own refusal, and nothing after it read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        Taken taken;
        // The outputs start out dirty, so a parser that only appended operands or only ever set
        // the two flags to true would fail even the case with no arguments.
        std::vector<std::string> operands{"left over"};
        bool help = true, version = true;
        std::string error;
        // The parse has to come first, as the checks below read what it wrote to taken, operands,
        // help, version and error.
        EXPECT_EQ(parse_command_line(test_table(taken), c.arguments, operands, help, version, error), c.parsed);
        EXPECT_EQ(taken.options, c.taken);
        EXPECT_EQ(operands, c.operands);
        EXPECT_EQ(help, c.help);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(error, c.error);
    }
}

// The message forms, as standard error gets them.
TEST(ShellMessages, HaveOneFormEach) {
    // The usage text has two lines and ends in a newline, which shows that usage_error prints it
    // whole, between the error and the closing hint.
    const ShellProgram program = {"quarn-x", "usage: quarn-x [-o OUT] FILE...\n       quarn-x --y\n", "", CONSOLE_UTF8};
    struct Case {
        std::function<void()> say_it;
        const char* want;
        const char* shows;
    };
    const Case cases[] = {
        {[&] { say(program, "wrote %s", "a.pdf"); }, "quarn-x: wrote a.pdf\n", "a plain message"},
        {[&] { say_error(program, "%s: cannot be read", "a.dat"); }, "quarn-x: error: a.dat: cannot be read\n",
         "an error"},
        {[&] { say_warning_at(program, "a.dat", 12, "%d%% of the line", 50); },
         "quarn-x: a.dat:12: warning: 50% of the line\n", "a warning at a line"},
        {[&] { say_warning_at(program, "a.dat", 0, "empty"); }, "quarn-x: a.dat: warning: empty\n",
         "a warning about the whole file"},
        {[&] { EXPECT_EQ(usage_error(program, "unknown option --z"), EXIT_USAGE); },
         "quarn-x: error: unknown option --z\n"
         "usage: quarn-x [-o OUT] FILE...\n"
         "       quarn-x --y\n"
         "Try 'quarn-x --help' for more.\n",
         "a usage error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        // Capture must begin before the closure runs; reading the captured text also ends the
        // capture, so each case starts with an empty one.
        testing::internal::CaptureStderr();
        c.say_it();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want);
    }
}

}  // namespace
