// Reads arbitrary bytes as a data file for quarn-catalog, names the tape after its first bytes
// (with a preview of that name), and checks what must hold whatever the input: the page and the
// CSV are UTF-8; every '<' of the page opens one of the page's own elements with its own
// attributes, quoted; no text of the data file reaches the page unescaped; every link is a
// relative, percent-encoded path; the CSV parses back into records of the header's width whose
// fields hold the texts as shown, none of them read as a formula. Built as a libFuzzer target,
// and as a replay program that the test suite runs over the seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "convert/utf8.h"

#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_catalog_fuzz";

namespace {

const std::set<std::string> ELEMENTS = {
    "!DOCTYPE", "html", "head",  "meta",   "title", "style", "body", "header", "h1", "p",   "label", "input",
    "output",   "mark", "table", "thead",  "tbody", "tr",    "th",   "td",     "button", "span", "div", "ul",
    "li",       "a",    "img",   "script",
};
const std::set<std::string> ATTRIBUTES = {
    "lang", "charset", "http-equiv", "content",   "name", "for",   "id",  "type", "autocomplete", "spellcheck",
    "placeholder", "hidden", "aria-sort", "class", "data-label", "href", "src", "alt", "loading", "title",
};
const std::set<std::string> REFERENCES = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;", "&#x2026;"};

bool is_link_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-._~/%", c);
}

// Reads the tag that starts at `at` (a '<') and returns the position after its '>'.
std::size_t check_tag(const std::string& page, std::size_t at, std::string& name) {
    std::size_t pos = at + 1;
    if (pos < page.size() && page[pos] == '/') ++pos;
    const std::size_t name_start = pos;
    while (pos < page.size() && page[pos] != ' ' && page[pos] != '>') ++pos;
    name = page.substr(name_start, pos - name_start);
    check(ELEMENTS.count(name) == 1, "an element the page does not write");
    if (name == "!DOCTYPE") {
        check(page.compare(at, 16, "<!DOCTYPE html>\n") == 0, "the doctype");
        return at + 15;
    }
    while (pos < page.size() && page[pos] == ' ') {
        ++pos;
        const std::size_t attribute_start = pos;
        while (pos < page.size() && page[pos] != '=' && page[pos] != ' ' && page[pos] != '>') ++pos;
        const std::string attribute = page.substr(attribute_start, pos - attribute_start);
        check(ATTRIBUTES.count(attribute) == 1, "an attribute the page does not write");
        if (pos < page.size() && page[pos] == '=') {
            check(pos + 1 < page.size() && page[pos + 1] == '"', "an unquoted attribute");
            const std::size_t value_start = pos + 2;
            const std::size_t value_end = page.find('"', value_start);
            check(value_end != std::string::npos, "an attribute without its closing quote");
            const std::string value = page.substr(value_start, value_end - value_start);
            check(value.find('<') == std::string::npos && value.find('>') == std::string::npos,
                  "an angle bracket in an attribute");
            if (attribute == "href" || attribute == "src") {
                for (const char c : value) check(is_link_byte(static_cast<unsigned char>(c)), "a link's byte");
            }
            pos = value_end + 1;
        }
    }
    check(pos < page.size() && page[pos] == '>', "a tag without its end");
    return pos + 1;
}

void check_page(const std::string& page) {
    check(is_valid_utf8(page), "the page is no UTF-8");
    int scripts = 0, styles = 0;
    for (std::size_t pos = 0; pos < page.size();) {
        const char c = page[pos];
        if (c == '<') {
            std::string name;
            const bool closing = pos + 1 < page.size() && page[pos + 1] == '/';
            pos = check_tag(page, pos, name);
            // The page's own style and script, which hold '<' and '>' of their own.
            if (!closing && (name == "script" || name == "style")) {
                const std::string end = "</" + name + ">";
                pos = page.find(end, pos);
                check(pos != std::string::npos, "a style or script without its end");
                (name == "script" ? scripts : styles) += 1;
            }
        } else if (c == '&') {
            const std::size_t end = page.find(';', pos);
            check(end != std::string::npos && REFERENCES.count(page.substr(pos, end - pos + 1)) == 1,
                  "a raw '&' or a reference the page does not write");
            pos = end + 1;
        } else {
            check(c != '>' && c != '"', "a raw '>' or '\"' in the text");
            ++pos;
        }
    }
    check(scripts == 1 && styles == 1, "one script and one style");
}

// Parses RFC 4180 records (after the byte order mark); false when they are malformed.
bool parse_csv(const std::string& csv, std::vector<std::vector<std::string>>& records) {
    if (csv.compare(0, 3, "\xEF\xBB\xBF") != 0) return false;
    std::size_t pos = 3;
    while (pos < csv.size()) {
        std::vector<std::string> record;
        for (;;) {
            std::string field;
            if (pos < csv.size() && csv[pos] == '"') {
                ++pos;
                for (;;) {
                    if (pos >= csv.size()) return false;
                    if (csv[pos] == '"') {
                        if (pos + 1 < csv.size() && csv[pos + 1] == '"') {
                            field += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    field += csv[pos++];
                }
            } else {
                while (pos < csv.size() && std::strchr(",\r\n\"", csv[pos]) == nullptr) field += csv[pos++];
                if (pos < csv.size() && (csv[pos] == '"' || csv[pos] == '\n')) return false;
            }
            record.push_back(field);
            if (pos < csv.size() && csv[pos] == ',') {
                ++pos;
                continue;
            }
            if (csv.compare(pos, 2, "\r\n") != 0) return false;
            pos += 2;
            break;
        }
        records.push_back(record);
    }
    return true;
}

bool starts_formula(const std::string& field) {
    if (field.empty()) return false;
    if (std::strchr("=+-@\t\r", field[0]) != nullptr) return true;
    for (const char* form : {"\xEF\xBC\x9D", "\xEF\xBC\x8B", "\xEF\xBC\x8D", "\xEF\xBC\xA0"}) {
        if (field.compare(0, 3, form) == 0) return true;
    }
    return false;
}

// What a field holds for the text `text`: the text, after a "'" when it would be a formula.
std::string as_field(const std::string& text) {
    return starts_formula(text) ? "'" + text : text;
}

void check_csv(const std::string& csv, std::size_t want_records, const std::vector<std::string>& title_fields) {
    check(is_valid_utf8(csv), "the CSV is no UTF-8");
    std::vector<std::vector<std::string>> records;
    check(parse_csv(csv, records), "the CSV does not parse");
    check(records.size() == want_records, "the CSV's records");
    for (const std::vector<std::string>& record : records) {
        check(record.size() == records[0].size(), "a record of another width than the header");
        for (const std::string& field : record) check(!starts_formula(field), "a field read as a formula");
    }
    for (std::size_t i = 1; i < records.size(); ++i) {
        check(records[i][1] == title_fields[0] && records[i][2] == title_fields[1],
              "the titles as shown");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Tape tape;
    LoadFailure failure;
    if (!read_tape(bytes, tape, failure)) {
        check(!failure.reason.empty(), "a failure without a reason");
        return 0;
    }
    // A name made of the input's first bytes, as a directory of such files would give.
    std::string name = bytes.substr(0, 40);
    for (char& c : name) c = c == '\0' ? '_' : c;
    tape.name = name + ".dat";
    tape.preview = name + ".png";
    tape.pdf = name + ".pdf";
    const std::vector<Tape> tapes = {tape};
    check_page(catalogue_page(tapes, "."));

    const std::vector<std::string> titles = {as_field(joined_text(tape.title_lines[0])),
                                             as_field(joined_text(tape.title_lines[1]))};
    check_csv(catalogue_csv(tapes, false), 2, titles);
    check_csv(catalogue_csv(tapes, true), 1 + tape.sides[SIDE_A].size() + tape.sides[SIDE_B].size(), titles);
    return 0;
}
