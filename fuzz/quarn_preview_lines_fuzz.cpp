// Runs the readers behind the preview's message lines on arbitrary bytes, taken as a data file,
// as quarn's document of it and as pLaTeX's error: the line of a TeX error, the data-file line
// of a document's line, the line that holds a character. Checks that each line found is one the
// file has. Built as a libFuzzer target, and as a replay program that the test suite runs over
// the seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "studio/preview_lines.h"
#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_preview_lines_fuzz";

namespace {

long count_lines(const std::string& text) {
    long lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const long lines = count_lines(bytes);

    const long pointed = document_line_of_error(bytes);
    check(pointed >= 0, "a TeX error at a line before the first");
    check(pointed == 0 || bytes.find("l.") != std::string::npos, "a TeX error's line without its \"l.\"");

    // The same bytes as the data file and as its document, at a line picked from them.
    const long document_line = static_cast<long>(size % 64);
    const long source = data_line_of_document_line(bytes, bytes, document_line);
    check(source >= 0 && source <= lines, "a document's text from a line the data file does not have");

    // A character from the middle of the bytes, so that it is often there to be found.
    const char32_t character = size > 0 ? static_cast<char32_t>(data[size / 2] & 0x7F) : U'A';
    const long holding = data_line_with_character(bytes, character);
    check(holding >= 0 && holding <= lines, "a character on a line the data file does not have");
    return 0;
}
