#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/console.h"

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
