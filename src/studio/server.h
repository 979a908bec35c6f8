// quarn-studio's server: what each request may do and what it gets. Owns the access key that
// the page sends in a header of every request, the tickets that let the browser open one
// address of the API for a few seconds (a link cannot carry a header), the checks that keep out
// every page but the studio's own (the Host, the key, the Origin, the content type, the body
// limits), all made on the request's header before its body is read, the confinement of file names to the folder served, the
// headers every answer carries, and the routes of the page's API in JSON. The HTTP itself is
// http.h's; the preview is preview.h's, the editing model.h's, the tapes' texts the catalogue's,
// the files the platform module's; the command line is main.cpp's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http.h"
#include "preview.h"

// ---- the checks (guard.cpp)

// How long a ticket opens its address: long enough for the browser to open a link just clicked.
inline constexpr int TICKET_SECONDS = 10;
// The most tickets alive at once; the oldest goes first.
inline constexpr std::size_t TICKET_LIMIT = 64;
// The most bytes of a request body, and of a body of dropped files.
inline constexpr std::size_t BODY_LIMIT = 1024 * 1024;
inline constexpr std::size_t IMPORT_BODY_LIMIT = 64 * 1024 * 1024;
static_assert(IMPORT_BODY_LIMIT <= HTTP_LARGEST_BODY, "the HTTP side reads no body longer than its largest");

// A new access key: 32 bytes from the system's random source, in lower-case hex. False when the
// system gives none.
bool make_access_key(std::string& key);
// A new ticket: 16 bytes from the same source, in lower-case hex. False when it gives none.
bool make_ticket(std::string& ticket);
// True for the page's own files ("/", its script and style), which hold no secret and are
// served without the key: the page learns the key from its address, not from the server.
bool is_page_asset(const std::string& path);
// True for the addresses the browser opens as a link, without the page's header: the catalogue
// and the preview's PDF. Only these take a ticket in place of the key.
bool takes_ticket(const std::string& path);
// Splits `target` that ends in the query parameter "ticket=HEX" into the target without it
// (`bound`, what the ticket was given for) and the ticket. False when it ends in none.
bool split_ticket(const std::string& target, std::string& bound, std::string& ticket);
// `target` with the ticket added as its last query parameter, as split_ticket reads it.
std::string ticketed_target(const std::string& target, const std::string& ticket);
// The body limit for a request to `target`.
std::size_t body_limit_for(const std::string& target);
// True when `host` (a Host header) is this server's own address: 127.0.0.1:PORT or
// localhost:PORT. Anything else is another name that reached us (a DNS rebinding).
bool is_own_host(const std::string& host, unsigned short port);
// True when `origin` (an Origin header) is the page's own: "http://" and the Host it was sent to.
bool is_own_origin(const std::string& origin, const std::string& host);
// True when `content_type` is application/json (parameters such as a charset allowed).
bool is_json_type(const std::string& content_type);
// True when `given` is `key`, compared in a time that does not tell how much of it is right.
bool is_key(const std::string& given, const std::string& key);
// The path of `target` (before any '?'), and the value of the query parameter `name`,
// percent-decoded ('+' a blank); empty when absent.
std::string target_path(const std::string& target);
std::string query_value(const std::string& target, const std::string& name);
// The headers every answer carries: the Content-Security-Policy and the others that keep the
// page to itself. `policy` replaces the studio's own policy (the catalogue page's own).
std::vector<std::pair<std::string, std::string>> answer_headers(const std::string& policy = std::string());
// The studio's Content-Security-Policy.
extern const char STUDIO_POLICY[];

// ---- the folder (folder.cpp)

// The file that `name` (UTF-8, '/' between its parts, as the page sends it) names in the folder
// `folder` (canonical), in `resolved`. False, with the reason, for a name that is empty,
// absolute, holds "..", a drive, a backslash, a control character, or leads (through links) out
// of the folder, and with `data_file` for a name that is no data file's.
bool resolve_in_folder(const std::filesystem::path& folder, const std::string& name, bool data_file,
                       std::filesystem::path& resolved, std::string& reason);

// ---- the studio (server.cpp)

struct StudioSetup {
    std::filesystem::path folder;        // the folder served, canonical
    std::string key;                     // the access key
    unsigned short port = 0;             // the port bound, for the Host and Origin checks
    std::filesystem::path own_directory; // where quarn-sheet and quarn-catalog lie
    bool tools_found = false;            // the preview's tools, or what is missing
    PreviewTools tools;
    std::string tools_missing;
};

class Studio {
public:
    explicit Studio(const StudioSetup& setup);
    ~Studio();
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    // True when `head` (a request without its body) may go on: its Host, its key (or for a
    // link, its ticket), and for a change its Origin and content type; else false, with the
    // refusal. Safe to call from many threads.
    bool admit(const HttpRequest& head, HttpResponse& refusal);
    // The answer to `request`, which is refused as admit refuses it. Safe to call from many
    // threads.
    HttpResponse handle(const HttpRequest& request);
    // The answer to a request refused before it was read whole.
    HttpResponse refuse(int status, const std::string& sentence) const;
    // admit, handle, refuse and body_limit_for, for the HTTP server.
    HttpService service();

    struct State;

private:
    std::unique_ptr<State> state_;
};
