// The server's checks: the access key, the tickets' form, the Host and Origin, the content type,
// the body limits and the headers every answer carries. Nothing here reads JSON or files.
#include "server.h"

#include <cctype>
#include <cstdio>

#include "platform/random.h"

// Decides on plain strings taken from a request's line and headers, and keeps no state between
// calls. Secrets come out of one generator as lower-case hex; a ticket is joined to a target by
// ticketed_target and taken off again by split_ticket, which accepts only that alphabet. The path
// tests compare exactly, so a target goes through target_path first. The origin test builds on the
// host test and means nothing unless that one has passed.
const char STUDIO_POLICY[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; connect-src 'self'; "
    "form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

namespace {

constexpr std::size_t KEY_BYTES = 32;
constexpr std::size_t TICKET_BYTES = 16;
constexpr char TICKET_PARAMETER[] = "ticket=";

// The cast to unsigned char matters: tolower is undefined for a negative char, which a header byte
// above 0x7F can be.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    std::size_t start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(start, end - start);
}

// The value of one hex digit in either case ('c' and 'C' give 12), or -1 for any other character,
// which query_value tests before it decodes.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

namespace {

// `size` bytes from the system's random source, in lower-case hex.
bool make_secret(std::size_t size, std::string& secret) {
    unsigned char bytes[KEY_BYTES];
    // The buffer holds KEY_BYTES, so a larger size is refused before anything is written. On
    // failure `secret` keeps its old content, and the caller must look at the result.
    if (size > sizeof bytes || !system_random_bytes(bytes, size)) return false;
    secret.clear();
    for (std::size_t i = 0; i < size; ++i) {
        char pair[3];
        // Two digits for every byte, with a leading zero (10 gives "0a"), so 32 bytes always make
        // 64 characters and 16 make 32.
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        secret += pair;
    }
    return true;
}

}  // namespace

bool make_access_key(std::string& key) { return make_secret(KEY_BYTES, key); }

bool make_ticket(std::string& ticket) { return make_secret(TICKET_BYTES, ticket); }

bool is_page_asset(const std::string& path) { return path == "/" || path == "/studio.js" || path == "/studio.css"; }

bool takes_ticket(const std::string& path) { return path == "/catalog" || path == "/api/preview.pdf"; }

// Undoes ticketed_target: "/catalog?name=A&ticket=0f" gives `bound` "/catalog?name=A" and `ticket`
// "0f". On false, `ticket` may already have been overwritten.
bool split_ticket(const std::string& target, std::string& bound, std::string& ticket) {
    const std::size_t question = target.find('?');
    if (question == std::string::npos) return false;
    const std::size_t at = target.rfind(TICKET_PARAMETER);
    // The name must start a parameter within the query, so "?myticket=0f" does not count. Being
    // past the question mark also keeps `at - 1` inside the string.
    if (at == std::string::npos || at <= question || (target[at - 1] != '?' && target[at - 1] != '&')) return false;
    ticket = target.substr(at + sizeof TICKET_PARAMETER - 1);
    // Since only hex digits may follow, the ticket has to be the last parameter: "ticket=0f&x=1"
    // is refused.
    if (ticket.empty() || ticket.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    bound = target.substr(0, at - 1);
    return true;
}

std::string ticketed_target(const std::string& target, const std::string& ticket) {
    return target + (target.find('?') == std::string::npos ? "?" : "&") + TICKET_PARAMETER + ticket;
}

std::size_t body_limit_for(const std::string& target) {
    return target_path(target) == "/api/import" ? IMPORT_BODY_LIMIT : BODY_LIMIT;
}

// The port is part of the comparison: for port 8080 "LOCALHOST:8080" passes, while "localhost"
// alone or another port does not.
bool is_own_host(const std::string& host, unsigned short port) {
    const std::string at = ":" + std::to_string(port);
    return host == "127.0.0.1" + at || lower(host) == "localhost" + at;
}

bool is_own_origin(const std::string& origin, const std::string& host) {
    // The Host has passed is_own_host: the page's origin is that address itself, and "null"
    // (a sandboxed frame, a file:// page) or any other name is not.
    return !origin.empty() && lower(origin) == "http://" + lower(host);
}

bool is_json_type(const std::string& content_type) {
    // Parameters after the semicolon are dropped: "Application/JSON; charset=utf-8" passes.
    // Without a semicolon, find gives npos and the whole text is taken.
    const std::string media = lower(trimmed(content_type.substr(0, content_type.find(';'))));
    return media == "application/json";
}

bool is_key(const std::string& given, const std::string& key) {
    // An empty key matches nothing, not even an empty header.
    if (given.size() != key.size() || key.empty()) return false;
    unsigned char difference = 0;
    // Every byte is compared and the differences gathered, with no early return, so the time taken
    // does not tell how many leading characters were right.
    for (std::size_t i = 0; i < key.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ key[i]);
    return difference == 0;
}

std::string target_path(const std::string& target) { return target.substr(0, target.find('?')); }

// The first parameter called `name` wins, and names are compared undecoded. A missing parameter
// and an empty one both give an empty string.
std::string query_value(const std::string& target, const std::string& name) {
    const std::size_t question = target.find('?');
    if (question == std::string::npos) return std::string();
    const std::string query = target.substr(question + 1, target.find('#', question) - question - 1);
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(at, end - at);
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name) {
            const std::string raw = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
            std::string value;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '+') {
                    value += ' ';
                } else if (raw[i] == '%' && i + 2 < raw.size() && hex_value(raw[i + 1]) >= 0 &&
                           hex_value(raw[i + 2]) >= 0) {
                    // "%41" gives 4 * 16 + 1 = 65, "A". A percent sign without two hex digits
                    // after it is kept as it stands.
                    value += static_cast<char>(hex_value(raw[i + 1]) * 16 + hex_value(raw[i + 2]));
                    i += 2;
                } else {
                    value += raw[i];
                }
            }
            return value;
        }
        at = end + 1;
    }
    return std::string();
}

// A given `policy` replaces STUDIO_POLICY whole; the two are not merged.
std::vector<std::pair<std::string, std::string>> answer_headers(const std::string& policy) {
    return {
        {"Content-Security-Policy", policy.empty() ? std::string(STUDIO_POLICY) : policy},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"X-Frame-Options", "DENY"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
    };
}
