// Every fix that quarn-check offers, as the studio's Fix button makes it: applied to the text
// and checked again, it mends its finding and brings no new one on the same line (the same box:
// a size that fits across but not beside the N.R. mark or in the box's height would).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "studio/model.h"

namespace {

// A short tape with each print setting on a line of its own; the cases change some lines.
std::vector<std::string> tape_lines() {
    return {"*T",   "Road Songs", "*",    "*N",   "dbx",  "*",    "*A",   "Highway Star", "Radar Love", "*",
            "*B",   "Born to Run", "*",   "*P",   " n 1", " c 0", " s 3", " t 5",         " a 2",       " w 80",
            " h 12", "*",          "% tape: C60", ""};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
    return text;
}

struct Case {
    const char* shows;
    std::vector<std::pair<const char*, const char*>> lines;  // a line of the tape, its new text
    const char* field;                                       // the field one of the fixes sets
};

}  // namespace

TEST(StudioFixes, MendTheirFindingAndBringNoNewOne) {
    const Case cases[] = {
        {"a title too wide for the title band", {{"Road Songs", "Road Songs for the Long Summer Drive Along the Coast"}},
         "title_size"},
        {"two title lines too tall for their halves", {{"Road Songs", "Road Songs\nSecond Line"}, {" t 5", " t 8"}},
         "title_size"},
        // The seal size at which the title fits alone (5, \large) still overprints the N.R. mark.
        {"a seal title too wide for the seal", {{"Road Songs", "Road Songs Summer Drive Along"}, {" a 2", " a 6"}},
         "seal_size"},
        {"a seal title that overprints the N.R. mark",
         {{"Road Songs", "Road Songs Summer Drive Along the Coast"}, {" a 2", " a 4"}}, "seal_size"},
        {"a seal title too tall for the seal", {{" a 2", " a 9"}, {" h 12", " h 6"}}, "seal_size"},
        {"a track too wide for its box", {{"Highway Star", "Highway Star Goes On Through the Night"}}, "list_size"},
        {"tracks taller than the row pitch", {{" s 3", " s 9"}}, "list_size"},
        {"a side over its tape",
         {{"% tape: C60", "% tape: C10"}, {"Highway Star", "Highway Star 9:00"}, {"Radar Love", "Radar Love 6:00"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        std::vector<std::string> lines = tape_lines();
        for (const auto& change : c.lines) {
            for (std::string& line : lines) {
                if (line == change.first) line = change.second;
            }
        }
        const std::string text = joined(lines);
        const Inspection before = inspect_text(text, "");
        std::set<std::pair<long, std::string>> seen;
        for (const TextFinding& f : before.findings) seen.insert({f.line, f.message});
        bool field_fixed = false;
        int fixes = 0;
        for (const TextFinding& f : before.findings) {
            if (!f.has_fix) continue;
            ++fixes;
            SCOPED_TRACE(f.message);
            if (f.fix.field == c.field) field_fixed = true;
            std::string mended, error;
            ASSERT_TRUE(apply_edit(text, f.fix, mended, error)) << error;
            for (const TextFinding& after : inspect_text(mended, "").findings) {
                EXPECT_NE(after.message, f.message) << "the finding stays";
                if (after.line == f.line) {
                    EXPECT_TRUE(seen.count({after.line, after.message}) > 0) << "a new finding: " << after.message;
                }
            }
        }
        EXPECT_GT(fixes, 0) << "no fix offered";
        if (c.field[0] != '\0') {
            EXPECT_TRUE(field_fixed) << "no fix sets " << c.field;
        }
    }
}
