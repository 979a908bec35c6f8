// The findings store and its sinks.
#include "findings.h"

#include "../platform/console.h"
#include "../convert/convert.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Text beyond MESSAGE_SIZE - 1 bytes is cut off by vsnprintf, which still ends it with a NUL.
std::string format_message(const char* format, va_list args) {
    char message[MESSAGE_SIZE];
    std::vsnprintf(message, sizeof message, format, args);
    return message;
}

// A non-null `file` selects the stream; otherwise the text is appended to the memory block, and
// nothing happens once `memory_used` has reached `memory_size`.
void sink_printf(FindingSink& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void sink_printf(FindingSink& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (out.file != nullptr) {
        console_vprintf_in(out.utf8 ? CONSOLE_UTF8 : CONSOLE_SHIFT_JIS, out.file, format, args);
    } else if (out.memory_used < out.memory_size) {
        const std::size_t room = out.memory_size - out.memory_used;
        const int wanted = std::vsnprintf(out.memory + out.memory_used, room, format, args);
        // `room` includes the NUL but `wanted` does not, hence the strict comparison: with 10
        // bytes left, 9 characters fit and 10 do not.
        if (wanted >= 0 && static_cast<std::size_t>(wanted) < room) {
            out.memory_used += static_cast<std::size_t>(wanted);
        } else {
            // vsnprintf has already written the part that fitted, so the NUL goes back to the old
            // end. `memory_used` stays put, and a later, shorter finding can still go in.
            out.memory[out.memory_used] = '\0';  // a finding that does not fit is dropped whole
        }
    }
    va_end(args);
}

}  // namespace

void open_finding_file(FindingSink& out, std::FILE* file, bool utf8) {
    out.file = file;
    out.utf8 = utf8;
    out.memory = nullptr;
    out.memory_size = 0;
    out.memory_used = 0;
    out.count = 0;
}

void open_finding_memory(FindingSink& out, char* memory, std::size_t size) {
    out.file = nullptr;
    out.memory = memory;
    out.memory_size = size;
    out.memory_used = 0;
    out.count = 0;
    out.utf8 = false;
    // With a size of 0 there is no byte to write to, so `memory` is left untouched.
    if (size > 0) memory[0] = '\0';
}

// The index stays valid while the list lives, because findings are only appended here and the
// sorting works on copies. The -1 of a full list can go straight to extend_finding and
// set_finding_fix, which ignore it.
int add_finding(FindingList& findings, long line, const char* format, ...) {
    if (findings.items.size() == MAX_FINDINGS) {
        // The old value is tested, so just the first finding dropped records its line.
        if (findings.dropped++ == 0) findings.first_dropped_line = line;
        return -1;
    }
    va_list args;
    va_start(args, format);
    findings.items.push_back({line, format_message(format, args), FindingFix()});
    va_end(args);
    return static_cast<int>(findings.items.size()) - 1;
}

void extend_finding(FindingList& findings, int index, const char* format, ...) {
    if (index < 0) return;
    std::string& message = findings.items[static_cast<std::size_t>(index)].message;
    va_list args;
    va_start(args, format);
    message += format_message(format, args);
    va_end(args);
    // Both parts may be near the limit on their own, so the joined text is cut again to 1023
    // bytes.
    if (message.size() >= MESSAGE_SIZE) message.resize(MESSAGE_SIZE - 1);
}

void set_finding_fix(FindingList& findings, int index, const FindingFix& fix) {
    if (index < 0) return;
    findings.items[static_cast<std::size_t>(index)].fix = fix;
}

std::vector<Finding> ordered_findings(const FindingList& findings) {
    const std::size_t count = findings.items.size();
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    // The index breaks ties, so that findings on one line keep the order they were made in.
    std::sort(order.begin(), order.end(), [&findings](std::size_t a, std::size_t b) {
        const long line_a = findings.items[a].line, line_b = findings.items[b].line;
        return line_a != line_b ? line_a < line_b : a < b;
    });
    std::vector<Finding> ordered;
    // One more place is for the tally.
    ordered.reserve(count + 1);
    for (std::size_t i : order) ordered.push_back(findings.items[i]);
    if (findings.dropped > 0) {
        // Findings are made a little out of line order, so the first one dropped may lie before
        // the last one shown: the tally stands after both, and names where the dropped ones begin.
        const long first = findings.first_dropped_line;
        const long last_line = count > 0 ? ordered.back().line : 0;
        char message[128];
        std::snprintf(message, sizeof message, "%d more %s not shown, the first on line %ld", findings.dropped,
                      findings.dropped == 1 ? "finding is" : "findings are", first);
        ordered.push_back({first > last_line ? first : last_line, message, FindingFix()});
    }
    return ordered;
}

void write_findings(const FindingList& findings, const char* name, FindingSink& out) {
    for (const Finding& finding : ordered_findings(findings)) {
        if (out.utf8) {
            // The name comes from the command line, in the terminal's own characters already.
            std::size_t unknown = 0;
            // Just the message is converted. The converted string is a temporary that lives until
            // the call returns, long enough for its c_str().
            sink_printf(out, "%s:%ld: warning: %s\n", name, finding.line,
                        cp932_to_utf8(finding.message, unknown).c_str());
        } else {
            sink_printf(out, "%s:%ld: warning: %s\n", name, finding.line, finding.message.c_str());
        }
        // The tally line counts as a finding here too.
        ++out.count;
    }
}
