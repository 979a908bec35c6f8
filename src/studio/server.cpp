// quarn-studio's routes: the checks in the order that tells the user the first fault (the
// address, then the key, then the page's origin), then the page, its assets and the API in JSON.
#include "server.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "model.h"
#include "platform/files.h"
#include "platform/process.h"
#include "studio_assets.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The longest data file opened: far more than 30 tracks a side can take.
constexpr std::size_t DATA_FILE_LIMIT = 4 * 1024 * 1024;
// The previews' PDFs kept for preview.pdf, one per page; the oldest goes first.
constexpr std::size_t KEPT_PDFS = 16;
// The longest channel name a page may give.
constexpr std::size_t CHANNEL_LIMIT = 128;
// The time a sheet or the catalogue may take.
constexpr unsigned COMPANION_SECONDS = 120;

// Sent by keyless with a 403 when a browser opens one of the non-API addresses without a valid
// key. Browsers do not send the part of an address after '#', so the server sees such a request as
// keyless even if the user typed the key there.
const char KEY_PAGE[] =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>quarn-studio</title></head>\n"
    "<body><p>This is quarn-studio. This address opens only from quarn-studio's own page: open the address "
    "that quarn-studio printed when it started (the one with <code>#key=</code>), and the link from there."
    "</p></body></html>\n";

// What the server keeps of a file the page has opened: its bytes as read then (the model keeps
// each line the user did not touch as these bytes have it) and whether it may be saved.
struct OpenedFile {
    std::string bytes;
    bool read_only = false;
    std::string reason;
};

// Writes the JSON compactly on one line. The replace handler puts U+FFFD in the place of bytes
// that are not valid UTF-8; with nlohmann's default handler dump would throw on them, and one odd
// file name or program message would fail the whole answer.
std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Each answer of this file is built here, directly or through json_answer, so the common headers
// are set in one place. Only catalogue gives a `policy`; the other callers leave it empty and
// answer_headers is given the empty string.
HttpResponse answer(int status, const std::string& type, std::string body, const std::string& policy = std::string()) {
    HttpResponse response;
    response.status = status;
    response.headers = answer_headers(policy);
    response.headers.push_back({"Content-Type", type});
    response.body = std::move(body);
    return response;
}

HttpResponse json_answer(int status, const json& value) {
    return answer(status, "application/json; charset=utf-8", dumped(value));
}

// The body is always an object with the single field "error". Answers that must tell the page
// more, such as save's conflict or its list of encoding errors, are built with json_answer and
// keep "error" beside their own fields.
HttpResponse error_answer(int status, const std::string& sentence) {
    return json_answer(status, json{{"error", sentence}});
}

// The field `name` of `body` as a string, an integer or a flag; false when it is there with
// another type (a missing one leaves `into` as it is unless it is required).
bool take(const json& body, const char* name, std::string& into, bool required = true) {
    // Uses find and not operator[], because operator[] on a const json object requires the key to
    // be there. `into` is written only after the type check, so a refused value leaves the
    // caller's default.
    const auto at = body.find(name);
    if (at == body.end()) return !required;
    if (!at->is_string()) return false;
    into = at->get<std::string>();
    return true;
}
bool take(const json& body, const char* name, long& into, bool required = true) {
    const auto at = body.find(name);
    if (at == body.end()) return !required;
    // A number with a fraction, such as 2.0, is refused here even when its value is whole, because
    // nlohmann stores it as floating point.
    if (!at->is_number_integer()) return false;
    into = at->get<long>();
    return true;
}
// A flag is never required: when it is missing the caller's initial value stands, so callers must
// initialise the variable before the call.
bool take(const json& body, const char* name, bool& into) {
    const auto at = body.find(name);
    if (at == body.end()) return true;
    if (!at->is_boolean()) return false;
    into = at->get<bool>();
    return true;
}

json span_json(const TextSpan& span) { return json{{"line", span.line}, {"start", span.start}, {"end", span.end}}; }

json problems_json(const std::vector<TextProblem>& problems) {
    json list = json::array();
    for (const TextProblem& problem : problems)
        list.push_back(json{{"line", problem.line}, {"column", problem.column}, {"text", problem.text}});
    return list;
}

struct EditKindName {
    TextEdit::Kind kind;
    const char* name;
};
// The one table for both directions: edit_json looks up the name by kind, read_edit the kind by
// name. A new kind needs an entry here, or edit_json would write it as "set_field" and read_edit
// would refuse its name.
const EditKindName EDIT_KINDS[] = {
    {TextEdit::set_field, "set_field"},     {TextEdit::set_track, "set_track"}, {TextEdit::add_track, "add_track"},
    {TextEdit::remove_track, "remove_track"}, {TextEdit::move_track, "move_track"}, {TextEdit::set_tape, "set_tape"},
};

// Writes all the fields whatever the kind, under the names that read_edit reads. A fix offered in
// a finding can therefore come back unchanged as the "edit" of a request to /api/edit.
json edit_json(const TextEdit& edit) {
    const char* kind = "set_field";
    for (const EditKindName& entry : EDIT_KINDS)
        if (entry.kind == edit.kind) kind = entry.name;
    return json{{"kind", kind},         {"field", edit.field}, {"side", edit.side},  {"row", edit.row},
                {"to_side", edit.to_side}, {"to", edit.to},       {"part", edit.part}, {"value", edit.value}};
}

// Only "kind" is required. The other fields keep the defaults of `edit` or 0 when missing, but one
// that is there with the wrong type refuses the whole edit. On false `edit` may be partly filled,
// so the caller must drop it.
bool read_edit(const json& value, TextEdit& edit) {
    if (!value.is_object()) return false;
    std::string kind;
    if (!take(value, "kind", kind)) return false;
    bool known = false;
    for (const EditKindName& entry : EDIT_KINDS)
        if (kind == entry.name) {
            edit.kind = entry.kind;
            known = true;
        }
    // Read as long first, then narrowed to int below once the range is known; casting straight
    // away could turn a huge number into a small, valid-looking row.
    long side = 0, row = 0, to_side = 0, to = 0;
    if (!known || !take(value, "field", edit.field, false) || !take(value, "part", edit.part, false) ||
        !take(value, "value", edit.value, false) || !take(value, "side", side, false) ||
        !take(value, "row", row, false) || !take(value, "to_side", to_side, false) || !take(value, "to", to, false))
        return false;
    // Rows and sides are small; anything else is no row the model has.
    const auto small = [](long n) { return n >= -1000000 && n <= 1000000; };
    // This only makes the casts to int keep their values. Whether the row or side exists is for
    // apply_edit to judge: row 5000 passes here and can still be answered with a 422.
    if (!small(side) || !small(row) || !small(to_side) || !small(to)) return false;
    edit.side = static_cast<int>(side);
    edit.row = static_cast<int>(row);
    edit.to_side = static_cast<int>(to_side);
    edit.to = static_cast<int>(to);
    return true;
}

// The common answer of inspect and edit. The lists keep the inspection's order, and "sides" is a
// list of lists, one inner list of rows for each side.
json inspection_json(const Inspection& inspection) {
    json result;
    json fields = json::array();
    for (const FormField& field : inspection.fields)
        fields.push_back(json{{"id", field.id}, {"value", field.value}, {"span", span_json(field.span)}});
    result["fields"] = fields;
    json sides = json::array();
    for (const auto& side : inspection.sides) {
        json rows = json::array();
        for (const TrackRow& row : side)
            rows.push_back(json{{"text", row.text},
                                {"time", row.time},
                                {"seconds", row.seconds},
                                {"align", std::string(1, row.align)},
                                {"unnumbered", row.unnumbered},
                                {"span", span_json(row.span)}});
        sides.push_back(rows);
    }
    result["sides"] = sides;
    json findings = json::array();
    for (const TextFinding& finding : inspection.findings) {
        // Stays null when the finding has no fix, so the field "fix" is present in each finding
        // and tells by itself whether there is something to offer.
        json fix = nullptr;
        if (finding.has_fix) fix = json{{"label", finding.fix_label}, {"edit", edit_json(finding.fix)}};
        findings.push_back(json{{"line", finding.line}, {"message", finding.message}, {"fix", fix}});
    }
    result["findings"] = findings;
    json times = json::array();
    for (const SideTimes& side : inspection.times)
        times.push_back(json{{"lines", side.lines},
                             {"untimed", side.untimed},
                             {"seconds", side.seconds},
                             {"fit", side.fit},
                             {"text", side.text}});
    result["times"] = times;
    result["tape"] = json{{"minutes", inspection.tape_minutes},
                          {"named", inspection.tape_named},
                          {"text", inspection.tape_text}};
    // The errors and warnings of encoding the text come along with each inspection, so that a text
    // that save would refuse with a 422 is already known while it is being edited.
    result["errors"] = problems_json(inspection.encoded.errors);
    result["warnings"] = problems_json(inspection.encoded.warnings);
    return result;
}

const char* state_name(PreviewState state) {
    switch (state) {
    case PreviewState::done: return "done";
    case PreviewState::stale: return "stale";
    case PreviewState::failed: return "failed";
    case PreviewState::no_tools: return "no_tools";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so that a
    // compiler can warn when a new PreviewState gets no name.
    return "failed";
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The bytes of the standard base64 `text` (padding optional). False on any other character.
bool from_base64(const std::string& text, std::string& bytes) {
    // Works as a bit queue: each character adds six bits at the low end, and as soon as eight or
    // more are waiting the oldest eight leave as a byte. For "QUI=" the '=' is cut; Q (16) and U
    // (20) make 1044 with 12 bits, so 1044 >> 4 gives 65, 'A'; I (8) then gives 'B', and two bits
    // are left over and dropped.
    bytes.clear();
    unsigned long bits = 0;
    int count = 0;
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '=') --end;
    for (std::size_t i = 0; i < end; ++i) {
        const int value = base64_value(text[i]);
        if (value < 0) return false;
        // Older bits are pushed out at the top as the text goes on. That loses nothing, since they
        // were already written out as bytes and the mask below looks only at the lowest eight of
        // the shifted value; unsigned overflow is well defined.
        bits = (bits << 6) | static_cast<unsigned long>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return true;
}

std::string hex(const std::string& bytes) {
    std::string text;
    // The loop variable is unsigned so that a byte such as 0xAF prints as "af"; a negative char
    // would be widened with its sign and give more than two digits. `pair` holds the two digits
    // and the closing zero.
    for (unsigned char byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// The version of a file's `bytes` as read from `path`: it changes when the file does.
std::string file_version(const fs::path& path, const std::string& bytes) {
    // The version joins length, modification time and SHA-256 with '-', so a file rewritten with
    // the same bytes at another time also counts as changed. If the time cannot be read, 0 stands
    // in for it and the length and hash still tell files apart.
    std::error_code error;
    const auto modified = fs::last_write_time(path, error);
    const long long ticks = error ? 0 : static_cast<long long>(modified.time_since_epoch().count());
    return std::to_string(bytes.size()) + "-" + std::to_string(ticks) + "-" + hex(sha256(bytes));
}

// A name as the page shows it and sends it back: UTF-8.
std::string page_name(const fs::path& path) { return name_in_utf8(name_from_path(path)); }

std::string joined_title(const Tape& tape) {
    std::string title;
    // Bounded by 2 as well as by title_count, so no more than two title lines are read. Two lines
    // "A" and "B" give "A / B", one gives "A", none an empty title.
    for (int i = 0; i < tape.title_count && i < 2; ++i) {
        if (i > 0) title += " / ";
        title += joined_text(tape.title_lines[i]);
    }
    return title;
}

// The policy of the catalogue page as it sets it for itself (its inline style and script by
// their hashes), with the framing refused as everywhere here.
std::string catalogue_policy(const std::string& page) {
    // Searches for the exact text of the meta tag's attributes, so the order, case and spacing
    // must be as quarn-catalog writes them. When the tag or its closing quote is not found, the
    // answer falls back to STUDIO_POLICY, which is the policy of this server and not the one made
    // for that page.
    const std::string marker = "http-equiv=\"Content-Security-Policy\" content=\"";
    const std::size_t at = page.find(marker);
    if (at == std::string::npos) return std::string(STUDIO_POLICY);
    const std::size_t start = at + marker.size();
    const std::size_t end = page.find('"', start);
    if (end == std::string::npos) return std::string(STUDIO_POLICY);
    // frame-ancestors has to be added in the header because browsers ignore it in a meta tag's
    // policy.
    return page.substr(start, end - start) + "; frame-ancestors 'none'";
}

}  // namespace

// Shared by all requests. Three mutexes guard separate things: `lock` the opened files and PDFs,
// `save_lock` the whole of a save, `ticket_lock` the tickets. Only save nests two of them, taking
// `lock` while it holds `save_lock`; taking them the other way round elsewhere could deadlock.
struct Studio::State {
    StudioSetup setup;
    std::unique_ptr<Previewer> previewer;
    std::mutex lock;  // guards what follows
    std::map<std::string, OpenedFile> opened;
    std::map<std::string, std::string> pdfs;    // channel: the last done preview's PDF
    std::vector<std::string> pdf_order;          // the channels, oldest first
    std::mutex save_lock;  // one save at a time, so that a version is checked and written at once
    struct Ticket {
        std::string target;
        std::chrono::steady_clock::time_point until;
    };
    std::mutex ticket_lock;  // guards what follows
    std::map<std::string, Ticket> tickets;   // by the ticket
    std::vector<std::string> ticket_order;    // the tickets, oldest first

    // The caller must hold `lock`, and may use the pointer only as long as it does: another
    // request that opens or saves the same name overwrites the entry. Null when the name was not
    // opened.
    const OpenedFile* opened_file(const std::string& name) {
        const auto at = opened.find(name);
        return at == opened.end() ? nullptr : &at->second;
    }
    // Takes `lock` itself, so it must not be called with `lock` held: std::mutex is not recursive.
    // Returns a copy, so that the slow work on the text runs without the lock. A name never
    // opened, such as that of a new tape, gives an empty string.
    std::string original_of(const std::string& name) {
        std::lock_guard<std::mutex> hold(lock);
        const OpenedFile* file = opened_file(name);
        return file ? file->bytes : std::string();
    }
};

Studio::Studio(const StudioSetup& setup) : state_(new State) {
    state_->setup = setup;
    // Without the typesetting tools previewer stays null and the rest of the server still works.
    // Whoever uses it must test it first: preview then answers "no_tools", and sheet runs without
    // taking a turn.
    if (setup.tools_found) state_->previewer.reset(new Previewer(setup.tools));
}

Studio::~Studio() = default;

HttpResponse Studio::refuse(int status, const std::string& sentence) const { return error_answer(status, sentence); }

// The callbacks keep a bare pointer to this Studio, so it must outlive the HttpService returned
// and whatever copies of it are in use.
HttpService Studio::service() {
    HttpService service;
    service.admit = [this](const HttpRequest& head, HttpResponse& refusal) { return admit(head, refusal); };
    service.handle = [this](const HttpRequest& request) { return handle(request); };
    service.refuse = [this](int status, const std::string& sentence) { return refuse(status, sentence); };
    service.body_limit = body_limit_for;
    return service;
}

namespace {

HttpResponse route(Studio::State& state, const HttpRequest& request, const json& body);

}  // namespace

namespace {

// True when `ticket` was given for `target` and is still alive. Any number of opens within its
// few seconds: a PDF viewer may ask for its document again.
bool holds_ticket(Studio::State& state, const std::string& target, const std::string& ticket) {
    // A ticket counts only for the very target it was made for, so one made for a preview's PDF
    // does not open the catalogue. It is not removed here: expired ones are swept when ticket
    // makes the next one.
    std::lock_guard<std::mutex> hold(state.ticket_lock);
    const auto at = state.tickets.find(ticket);
    return at != state.tickets.end() && at->second.target == target &&
           std::chrono::steady_clock::now() < at->second.until;
}

// The refusal for a request without the key: in JSON for the page's API, else a page for the
// user who opened the address.
HttpResponse keyless(const std::string& path, const std::string& sentence) {
    // preview.pdf lies under /api/ but is opened by the browser as a link, so its refusal is the
    // readable page and not JSON. `sentence` reaches the user only in the JSON case; the page has
    // its own fixed text.
    if (path.compare(0, 5, "/api/") == 0 && path != "/api/preview.pdf") return error_answer(403, sentence);
    return answer(403, "text/html; charset=utf-8", KEY_PAGE);
}

}  // namespace

// Returns true to let the request on and leaves `refusal` alone then; on false `refusal` is
// complete. It looks at the head only, never at the body, since the HTTP side calls it before the
// body is read.
bool Studio::admit(const HttpRequest& head, HttpResponse& refusal) {
    State& state = *state_;
    // The host comes first because a web site can point its own name at 127.0.0.1. The browser
    // then sends that site's name as the host, and the request ends here before the key or any
    // path is looked at.
    if (!is_own_host(head.host, state.setup.port)) {
        refusal = error_answer(403, "wrong host: quarn-studio answers only at its own address, 127.0.0.1:" +
                                        std::to_string(state.setup.port));
        return false;
    }
    if (head.method != "GET" && head.method != "POST") {
        refusal = error_answer(405, "quarn-studio answers GET and POST only");
        refusal.headers.push_back({"Allow", "GET, POST"});
        return false;
    }
    const std::string path = target_path(head.target);
    // The page's own assets are let through without a key: the browser fetches them before the
    // page's script can add the key to a request. They are fixed texts and show nothing of the
    // user's folder.
    if (head.method == "GET" && is_page_asset(path)) return true;
    if (head.key.empty()) {
        std::string bound, ticket;
        // The ticket way in, for links, which cannot carry the key in a header. All of it must
        // hold: a GET, a path that takes tickets, a ticket in the target, and that ticket alive
        // for the rest of the target. It is tried only when no key came, so a wrong key is refused
        // even beside a good ticket.
        if (head.method == "GET" && takes_ticket(path) && split_ticket(head.target, bound, ticket) &&
            holds_ticket(state, bound, ticket))
            return true;
        refusal = keyless(path, head.target.find("ticket=") == std::string::npos
                                    ? "no access key: open the address that quarn-studio printed"
                                    : "this link has expired: open it again from quarn-studio's page");
        return false;
    }
    if (!is_key(head.key, state.setup.key)) {
        refusal = keyless(path, "wrong access key: open the address that quarn-studio printed at its last start");
        return false;
    }
    // Only POST changes anything, so only POST is asked for its origin and type. A plain HTML form
    // of another site cannot send a JSON content type, so the two checks back each other up.
    if (head.method == "POST") {
        if (!is_own_origin(head.origin, head.host)) {
            refusal = error_answer(403, "a change must come from quarn-studio's own page");
            return false;
        }
        if (!is_json_type(head.content_type)) {
            refusal = error_answer(403, "the request's body must be JSON");
            return false;
        }
    }
    return true;
}

HttpResponse Studio::handle(const HttpRequest& request) {
    State& state = *state_;
    // The HTTP side has asked already, before the body; asked again so that no caller of
    // handle gets past the checks.
    HttpResponse refusal;
    if (!admit(request, refusal)) return refusal;
    json body;
    if (request.method == "POST") {
        // The false turns parse exceptions off: bad JSON comes back as a discarded value and is
        // answered with 400, not with the 500 of the catch below. For a GET `body` stays null, and
        // route's GET branch does not use it.
        body = json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) return error_answer(400, "the request's body is not a JSON object");
    }
    try {
        return route(state, request, body);
    } catch (const std::exception& fault) {
        // nlohmann's and the standard library's reports (a value of the wrong type, memory): the
        // request fails, the server goes on.
        return error_answer(500, std::string("the request failed: ") + fault.what());
    }
}

namespace {

HttpResponse bad_request() { return error_answer(400, "the request's body lacks a field or has one of the wrong type"); }

HttpResponse tapes(Studio::State& state) {
    std::vector<std::string> names;
    std::vector<std::pair<std::string, LoadFailure>> failures;
    find_data_files(name_from_path(state.setup.folder), false, names, failures);
    json list = json::array();
    json failed = json::array();
    for (const std::string& name : names) {
        const std::string shown = page_name(path_from_name(name).filename());
        std::string bytes, reason;
        Tape tape;
        LoadFailure failure;
        if (!read_whole_file(name, bytes, reason, DATA_FILE_LIMIT)) {
            failed.push_back(json{{"name", shown}, {"line", 0}, {"reason", "cannot be read: " + reason}});
            continue;
        }
        if (!read_tape(bytes, tape, failure)) {
            failed.push_back(json{{"name", shown}, {"line", failure.line}, {"reason", failure.reason}});
            continue;
        }
        const OpenedText opened = open_data_text(bytes);
        list.push_back(json{{"name", shown},
                            {"title", joined_title(tape)},
                            {"date", joined_text(tape.date)},
                            {"case", tape.case_name},
                            {"sides", json::array({side_time_text(tape.times[0]), side_time_text(tape.times[1])})},
                            {"tape", tape_text(tape)},
                            {"read_only", opened.read_only},
                            {"reason", opened.reason}});
    }
    // Failures found while searching can lie below the folder, so they are named by their path
    // relative to it and not by the file name alone.
    for (const auto& failure : failures)
        failed.push_back(json{{"name", page_name(path_from_name(failure.first).lexically_relative(state.setup.folder))},
                              {"line", failure.second.line},
                              {"reason", failure.second.reason}});
    return json_answer(200, json{{"folder", page_name(state.setup.folder.filename())}, {"tapes", list}, {"failures", failed}});
}

HttpResponse open_file(Studio::State& state, const std::string& name) {
    fs::path path;
    std::string reason;
    // The name comes from the request, so it is turned into a path only through resolve_in_folder,
    // and a refusal ends the request before the disk is read for it.
    if (!resolve_in_folder(state.setup.folder, name, true, path, reason)) return error_answer(403, reason);
    std::string bytes;
    if (!read_whole_file(name_from_path(path), bytes, reason, DATA_FILE_LIMIT))
        return error_answer(404, name + " cannot be read: " + reason);
    if (bytes.size() > DATA_FILE_LIMIT) return error_answer(413, name + " is longer than a data file can be");
    const std::string version = file_version(path, bytes);
    const OpenedText opened = open_data_text(bytes);
    {
        std::lock_guard<std::mutex> hold(state.lock);
        // The bytes are kept under the name as the page sent it; inspect, edit, preview, import
        // and save find them again only with the same spelling. Opening a file again replaces the
        // bytes that the other requests compare with.
        state.opened[name] = OpenedFile{bytes, opened.read_only, opened.reason};
    }
    return json_answer(200, json{{"name", name},
                                 {"text", opened.text},
                                 {"read_only", opened.read_only},
                                 {"reason", opened.reason},
                                 {"version", version}});
}

HttpResponse inspect(Studio::State& state, const json& body) {
    std::string text, name;
    if (!take(body, "text", text) || !take(body, "name", name, false)) return bad_request();
    // Nothing is stored: the page sends the whole text each time and the server adds only the
    // bytes of the file as opened. The name may be missing, as for a text that is not yet a file.
    return json_answer(200, inspection_json(inspect_text(text, state.original_of(name))));
}

HttpResponse edit(Studio::State& state, const json& body) {
    std::string text, name;
    TextEdit change;
    // The find must come before body["edit"], because operator[] on a const object without that
    // key is undefined behaviour.
    if (!take(body, "text", text) || !take(body, "name", name, false) || body.find("edit") == body.end() ||
        !read_edit(body["edit"], change))
        return bad_request();
    std::string result, error;
    // An edit that is well formed but cannot be applied is a 422 with the model's own sentence,
    // apart from the 400 for a malformed request.
    if (!apply_edit(text, change, result, error)) return error_answer(422, error);
    // Inspects the new text and not the one sent, so that the spans, times and findings in the
    // answer fit the "text" returned beside them.
    json value = inspection_json(inspect_text(result, state.original_of(name)));
    value["text"] = result;
    return json_answer(200, value);
}

HttpResponse preview(Studio::State& state, const json& body) {
    std::string text, name, channel;
    if (!take(body, "text", text) || !take(body, "name", name, false) || !take(body, "channel", channel))
        return bad_request();
    // The channel becomes a key of the `pdfs` map, so its length is bounded as their number is.
    if (channel.empty() || channel.size() > CHANNEL_LIMIT) return error_answer(400, "the preview needs a channel name");
    // Handed back as it came, whatever its type, so that the page can match an answer to its
    // request when several are under way. Null when none was sent.
    const json seq = body.contains("seq") ? body["seq"] : json(nullptr);
    json messages = json::array();
    // Stays null unless the state is "done". The answer is a 200 also when typesetting fails, so a
    // caller must look at "state" and "messages" and not at the HTTP status.
    json image = nullptr;
    const char* state_text = "failed";
    double milliseconds = 0;
    if (!state.previewer) {
        state_text = state_name(PreviewState::no_tools);
        messages.push_back(json{{"line", 0}, {"error", true}, {"text", state.setup.tools_missing}});
    } else {
        // Encoding comes first, because the typesetter works on the file's bytes. A character that
        // Shift-JIS cannot hold ends here with the state "failed" and its messages, without a run
        // of the tools.
        const EncodedText encoded = encode_data_text(text, state.original_of(name));
        if (!encoded.ok) {
            for (const TextProblem& problem : encoded.errors)
                messages.push_back(json{{"line", problem.line}, {"error", true}, {"text", problem.text}});
        } else {
            PreviewResult result = state.previewer->preview(channel, encoded.bytes);
            state_text = state_name(result.state);
            milliseconds = result.milliseconds;
            for (const PreviewMessage& message : result.messages)
                messages.push_back(json{{"line", message.line}, {"error", message.error}, {"text", message.text}});
            if (result.state == PreviewState::done) {
                image = json{{"width", result.image.width},   {"height", result.image.height},
                             {"dpi", result.image.dpi},       {"left", result.image.left_px},
                             {"top", result.image.top_px},    {"grey", base64(result.image.grey)}};
                // Taken only now, after the typesetting, so that a slow preview does not hold up
                // other pages' requests. A failed or stale preview never gets here and leaves the
                // channel's last good PDF in place.
                std::lock_guard<std::mutex> hold(state.lock);
                // A channel enters the order once, with its first PDF; later ones replace the PDF
                // but not its place. With 16 kept, a 17th channel makes the list 17 long and the
                // front one is dropped from both map and list, which must stay in step.
                if (state.pdfs.find(channel) == state.pdfs.end()) {
                    state.pdf_order.push_back(channel);
                    if (state.pdf_order.size() > KEPT_PDFS) {
                        state.pdfs.erase(state.pdf_order.front());
                        state.pdf_order.erase(state.pdf_order.begin());
                    }
                }
                state.pdfs[channel] = std::move(result.pdf);
            }
        }
    }
    return json_answer(200, json{{"seq", seq}, {"state", state_text}, {"image", image}, {"messages", messages},
                                 {"ms", milliseconds}});
}

HttpResponse preview_pdf(Studio::State& state, const std::string& channel) {
    std::lock_guard<std::mutex> hold(state.lock);
    const auto at = state.pdfs.find(channel);
    if (at == state.pdfs.end()) return error_answer(404, "this page has no preview typeset yet");
    return answer(200, "application/pdf", at->second);
}

// A dropped file's name as it is written into the scratch folder: its last part only, and
// nothing that a system could read as more than a name.
bool dropped_name(const std::string& name, std::string& safe) {
    // Both separators are cut on every system, so "C:\tapes\side.txt" gives "side.txt" on Linux
    // too. A name ending in a separator leaves an empty rest and is refused, as is "tapes/..",
    // which leaves "..".
    safe = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    if (safe.empty() || safe == "." || safe == ".." || safe.size() > 255) return false;
    // Unsigned, so that the bytes of a UTF-8 name from 0x80 up pass; as negative chars they would
    // count as less than 0x20 and be refused.
    for (unsigned char c : safe)
        if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return false;
    return true;
}

HttpResponse import_tracks(Studio::State& state, const json& body) {
    std::string text, name;
    long side = 0;
    bool append = false;  // after the side's tracks, else in their place
    // The side is compared with 0 and 1 as a long, before the cast to int further down. contains
    // stands before body["sources"] for the same reason as in edit: the key must exist.
    if (!take(body, "text", text) || !take(body, "name", name, false) || !take(body, "side", side) ||
        !take(body, "append", append) || (side != 0 && side != 1) || !body.contains("sources") ||
        !body["sources"].is_array())
        return bad_request();
    // Declared outside the loop so that the folder lives until import_into_side has run, which is
    // given its path as well as the sources' bytes.
    TemporaryDirectory scratch;
    std::string reason;
    if (!scratch.create("quarn-studio", reason)) return error_answer(500, "no scratch folder: " + reason);
    std::vector<ImportSource> sources;
    for (const json& source : body["sources"]) {
        ImportSource taken;
        std::string data, safe;
        if (!source.is_object() || !take(source, "name", taken.name) || !take(source, "data", data))
            return bad_request();
        if (!from_base64(data, taken.bytes)) return error_answer(400, taken.name + ": its data is not base64");
        // Pasted text has no file name and is handed on as bytes only. Each other source is also
        // written into the scratch folder under its checked name.
        if (taken.name != "(pasted)") {
            if (!dropped_name(taken.name, safe)) return error_answer(400, taken.name + ": no name a file can have");
            if (!write_whole_file(name_from_path(scratch.path() / fs::u8path(safe)), taken.bytes, OutputName::made_up,
                                  reason))
                return error_answer(500, taken.name + " cannot be written to the scratch folder: " + reason);
        }
        sources.push_back(std::move(taken));
    }
    const ImportOutcome outcome =
        import_into_side(text, state.original_of(name), static_cast<int>(side), sources, name_from_path(scratch.path()), append);
    // Nothing is saved or remembered here: the page gets the new text and must send it to save
    // like any other change. An import that did not work is a 200 with "ok" false and its
    // messages.
    return json_answer(200, json{{"ok", outcome.ok}, {"text", outcome.text}, {"messages", outcome.messages}});
}

HttpResponse save(Studio::State& state, const json& body) {
    std::string name, text, version;
    bool force = false;
    if (!take(body, "name", name) || !take(body, "text", text) || !take(body, "version", version) || !take(body, "force", force))
        return bad_request();
    fs::path path;
    std::string reason;
    if (!resolve_in_folder(state.setup.folder, name, true, path, reason)) return error_answer(403, reason);
    // Held to the end of the function, so that no other save through this server comes between
    // comparing the version and writing. It does not stop other programs from writing the file.
    std::lock_guard<std::mutex> one_at_a_time(state.save_lock);
    const std::string file_name = name_from_path(path);
    std::string bytes;
    const bool there = name_exists(file_name);
    // Stays empty when the file is not there. A page saving a new tape sends an empty version, so
    // the comparison below covers that case too without a rule of its own.
    std::string current;
    if (there) {
        if (!read_whole_file(file_name, bytes, reason, DATA_FILE_LIMIT))
            return error_answer(500, name + " cannot be read: " + reason);
        current = file_version(path, bytes);
    }
    // Copied out so that `lock` is free again before the encoding and writing. When the name was
    // never opened it stays empty and not read-only.
    OpenedFile opened;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (const OpenedFile* file = state.opened_file(name)) opened = *file;
    }
    // Neither the file as opened nor the file as it is now may be read-only: a forced save
    // must not mend a file the editor could not read right.
    if (opened.read_only) return error_answer(403, name + " is read-only here: " + opened.reason);
    if (there) {
        const OpenedText now = open_data_text(bytes);
        if (now.read_only) return error_answer(403, name + " is read-only here: " + now.reason);
    }
    // With version "" and a file there, the sentence says that it exists already; with a version
    // and another file there, that it has changed; with a version and no file, that it is no
    // longer on disk. The 409 carries "conflict" so that the page can ask and send again with
    // "force".
    if (!force && current != version) {
        const std::string sentence = version.empty() ? name + " exists already"
                                     : there       ? name + " has changed on disk since it was opened"
                                                   : name + " is no longer on disk";
        return json_answer(409, json{{"error", sentence}, {"conflict", true}});
    }
    // Encoded against the bytes as opened, not against those now on disk: after a forced save the
    // untouched lines are those of the file the user was looking at.
    const EncodedText encoded = encode_data_text(text, opened.bytes);
    if (!encoded.ok)
        return json_answer(422, json{{"error", "the text cannot be written in Shift-JIS"},
                                     {"errors", problems_json(encoded.errors)}});
    if (!write_whole_file(file_name, encoded.bytes, OutputName::user_named, reason))
        return error_answer(500, name + " was not written: " + reason);
    {
        std::lock_guard<std::mutex> hold(state.lock);
        // The written bytes become the new original, so that the next inspection, preview or save
        // compares with what is on disk now. Done only after the write succeeded.
        state.opened[name] = OpenedFile{encoded.bytes, false, std::string()};
    }
    // Computed after the write, since the version holds the modification time. The page must use
    // it for its next save, or that one would be taken for a conflict.
    return json_answer(200, json{{"version", file_version(path, encoded.bytes)}});
}

// quarn-sheet's options that the page may give, and the flags.
const char* const SHEET_VALUES[] = {"template", "paper", "margin", "printable-margin", "marks", "copies"};
// Both lists are the only options a request can set. In the request's JSON the names have '_' for
// '-', so "no_numbers": true becomes --no-numbers.
const char* const SHEET_FLAGS[] = {"no-numbers", "no-outline"};

// A name that quarn-sheet can only take for one of its bundled templates: letters, digits, '-'
// and '_', no '.' (quarn-sheet takes a name with ".tpl" or a '/' for a file), and it runs in an
// empty scratch folder, where no file of that name lies.
bool is_bundled_template_name(const std::string& value) {
    // False does not mean refused: sheet then treats the value as a file of the folder. "plain" is
    // handed on as it is, while "my.tpl" fails on its '.' and is resolved to a path.
    if (value.empty() || value.size() > 64 || value[0] == '-') return false;
    for (unsigned char c : value)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

// A companion program beside us (or on the PATH).
fs::path companion(const Studio::State& state, const char* name) {
    // The program beside this one wins, so that both come from the same installation. An empty
    // path means that it was found in neither place, and the callers must test for that before
    // running it.
    const fs::path beside = find_program(name_from_path(state.setup.own_directory / name));
    return beside.empty() ? find_program(name) : beside;
}

// Builds the whole argument list before anything is run, so a bad option or name ends the request
// without starting quarn-sheet. The order of the list matters: program, output, options, "--",
// then the data files in the order the page gave them.
HttpResponse sheet(Studio::State& state, const json& body) {
    if (!body.contains("names") || !body["names"].is_array() || body["names"].empty()) return bad_request();
    const fs::path program = companion(state, "quarn-sheet");
    if (program.empty()) return error_answer(500, "quarn-sheet is not installed beside quarn-studio");
    TemporaryDirectory scratch;
    std::string reason;
    if (!scratch.create("quarn-studio", reason)) return error_answer(500, "no scratch folder: " + reason);
    const fs::path output = scratch.path() / "sheet.pdf";
    std::vector<std::string> arguments = {name_from_path(program), "-o", name_from_path(output)};
    for (const char* option : SHEET_VALUES) {
        std::string key = option;
        for (char& c : key)
            if (c == '-') c = '_';
        std::string value;
        const auto at = body.find(key);
        if (at == body.end()) continue;
        // Numbers are taken as well as strings, so "copies": 2 gives --copies=2 and "margin": 7.5
        // gives --margin=7.5. A value of another type, such as a list or null, is a bad request.
        if (at->is_number_integer()) value = std::to_string(at->get<long>());
        else if (at->is_number()) value = at->dump();
        else if (!take(body, key.c_str(), value)) return bad_request();
        if (key == "template" && !is_bundled_template_name(value)) {
            // Not one of quarn-sheet's own: a template file of the folder, and none elsewhere.
            fs::path path;
            if (!resolve_in_folder(state.setup.folder, value, false, path, reason))
                return error_answer(403, reason + " (a template is a bundled one's name or a file of the folder)");
            value = name_from_path(path);
        }
        // Name and value go as one argument joined by '=', so a value with spaces or a leading '-'
        // still belongs to its option. No shell splits the list, as it goes to run_program as
        // separate strings.
        arguments.push_back(std::string("--") + option + "=" + value);
    }
    for (const char* flag : SHEET_FLAGS) {
        std::string key = flag;
        for (char& c : key)
            if (c == '-') c = '_';
        bool on = false;
        if (!take(body, key.c_str(), on)) return bad_request();
        if (on) arguments.push_back(std::string("--") + flag);
    }
    // Ends the options, so that what follows is read as file names whatever it begins with.
    arguments.push_back("--");
    for (const json& name : body["names"]) {
        fs::path path;
        if (!name.is_string()) return bad_request();
        if (!resolve_in_folder(state.setup.folder, name.get<std::string>(), true, path, reason))
            return error_answer(403, reason);
        arguments.push_back(name_from_path(path));
    }
    ProcessLimits limits;
    limits.time_seconds = COMPANION_SECONDS;
    limits.output_bytes = 1024 * 1024;
    RunResult result;
    {
        // The turn is shared with the previewer and is held only while quarn-sheet runs; the block
        // ends before the PDF is read. `turn` is a pointer because there may be no previewer to
        // take a turn from.
        std::unique_ptr<Previewer::Turn> turn;
        if (state.previewer) turn.reset(new Previewer::Turn(*state.previewer));
        result = run_program(ProgramRun(arguments, scratch.path(), {}, limits));
    }
    std::string pdf;
    // Success takes both a good run and a readable PDF. Otherwise the user gets what the program
    // printed, or the reason of the run when it printed nothing.
    if (!succeeded(result) || !read_whole_file(name_from_path(output), pdf, reason))
        return json_answer(422, json{{"error", "quarn-sheet made no sheet"},
                                     {"messages", result.output.empty() ? result.reason : result.output}});
    return answer(200, "application/pdf", pdf);
}

// A ticket for the page to open `target` as a link: the catalogue or a preview's PDF.
HttpResponse ticket(Studio::State& state, const json& body) {
    // The request itself came with the key, as admit demands of a POST; the ticket passes that
    // permission on to a single target for TICKET_SECONDS.
    std::string target;
    if (!take(body, "target", target)) return bad_request();
    std::string ignored_bound, ignored_ticket;
    // The target must be one that admit would accept a ticket for, and must not hold one already,
    // since ticketed_target adds it. A '#' is refused because browsers keep what follows it to
    // themselves, and a ticket added there would never arrive.
    if (target.size() > 1024 || !takes_ticket(target_path(target)) || target.find('#') != std::string::npos ||
        split_ticket(target, ignored_bound, ignored_ticket))
        return error_answer(400, "no ticket is given for " + target);
    std::string made;
    if (!make_ticket(made)) return error_answer(500, "the system gives no random bytes for a ticket");
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> hold(state.ticket_lock);
        std::vector<std::string> kept;
        // Rebuilds the order without the expired tickets and drops them from the map in the same
        // pass, so that list and map keep the same members. "<=" here matches the "<" of
        // holds_ticket: a ticket is dead at the very moment it ends.
        for (const std::string& old : state.ticket_order) {
            if (state.tickets[old].until <= now) state.tickets.erase(old);
            else kept.push_back(old);
        }
        // At the limit the oldest live ticket gives way before the new one is added, so there are
        // never more than TICKET_LIMIT, and a page that asks for many loses its earliest links
        // first.
        if (kept.size() >= TICKET_LIMIT) {
            state.tickets.erase(kept.front());
            kept.erase(kept.begin());
        }
        kept.push_back(made);
        state.ticket_order = std::move(kept);
        state.tickets[made] = Studio::State::Ticket{target, now + std::chrono::seconds(TICKET_SECONDS)};
    }
    return json_answer(200, json{{"url", ticketed_target(target, made)}, {"seconds", TICKET_SECONDS}});
}

// Runs quarn-catalog over the whole folder on each request and answers with the page it wrote;
// nothing is kept between requests. Unlike sheet it takes no turn from the previewer.
HttpResponse catalogue(Studio::State& state) {
    const fs::path program = companion(state, "quarn-catalog");
    if (program.empty()) return error_answer(500, "quarn-catalog is not installed beside quarn-studio");
    TemporaryDirectory scratch;
    std::string reason;
    if (!scratch.create("quarn-studio", reason)) return error_answer(500, "no scratch folder: " + reason);
    const fs::path output = scratch.path() / "catalog.html";
    ProcessLimits limits;
    limits.time_seconds = COMPANION_SECONDS;
    limits.output_bytes = 1024 * 1024;
    const RunResult result = run_program(ProgramRun(
        {name_from_path(program), "-o", name_from_path(output), "--", name_from_path(state.setup.folder)},
        scratch.path(), {}, limits));
    std::string page;
    // Status 1: written, with a data file left out (its row is missing; the page still serves).
    const bool written = result.outcome == RunOutcome::exited && (result.status == 0 || result.status == 1);
    if (!written || !read_whole_file(name_from_path(output), page, reason))
        return error_answer(500, "quarn-catalog made no page: " + (result.output.empty() ? result.reason : result.output));
    // The page brings its own inline style and script, which this server's usual policy is not
    // made for, so the header repeats the policy that the page states for itself.
    return answer(200, "text/html; charset=utf-8", page, catalogue_policy(page));
}

// Relies on handle: admit has passed the request, the method is GET or POST, and for a POST `body`
// is an object, which the handlers' find calls and take need.
HttpResponse route(Studio::State& state, const HttpRequest& request, const json& body) {
    const std::string path = target_path(request.target);
    if (request.method == "GET") {
        if (path == "/") return answer(200, "text/html; charset=utf-8", STUDIO_PAGE_HTML);
        if (path == "/studio.js") return answer(200, "text/javascript; charset=utf-8", STUDIO_PAGE_SCRIPT);
        if (path == "/studio.css") return answer(200, "text/css; charset=utf-8", STUDIO_PAGE_STYLE);
        if (path == "/api/tapes") return tapes(state);
        if (path == "/api/file") return open_file(state, query_value(request.target, "name"));
        if (path == "/api/new") return json_answer(200, json{{"text", new_tape_text()}});
        if (path == "/api/preview.pdf") return preview_pdf(state, query_value(request.target, "channel"));
        if (path == "/catalog") return catalogue(state);
    } else {
        // The else branch is POST. A path asked for with the wrong method falls through to the 404
        // like an unknown one, so a GET of /api/save does nothing.
        if (path == "/api/inspect") return inspect(state, body);
        if (path == "/api/edit") return edit(state, body);
        if (path == "/api/preview") return preview(state, body);
        if (path == "/api/import") return import_tracks(state, body);
        if (path == "/api/save") return save(state, body);
        if (path == "/api/sheet") return sheet(state, body);
        if (path == "/api/ticket") return ticket(state, body);
    }
    return error_answer(404, "quarn-studio has no " + path);
}

}  // namespace
