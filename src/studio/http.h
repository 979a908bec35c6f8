// quarn-studio's HTTP side: the requests and answers as plain records, and the loopback server
// that reads them off connections and writes the answers back. The parsing and the connections
// are Boost.Beast's (http_beast.cpp, the one file that includes Boost); what a request is
// allowed and what it gets is the handler's (the server's routes).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
    std::string method;         // "GET", "POST", ...
    std::string target;         // as sent: "/api/file?name=TAPE.DAT"
    std::string host;           // the Host header, empty when none
    std::string origin;         // the Origin header, empty when none
    std::string key;            // the X-Quarn-Studio-Key header, empty when none
    std::string content_type;   // the Content-Type header, empty when none
    std::string body;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    std::string body;
};

// The header that carries the access key. A browser adds no such header by itself, and a page
// of another origin cannot send it without the server's leave (CORS), which it never gives.
inline constexpr char HTTP_KEY_HEADER[] = "X-Quarn-Studio-Key";

// What the server asks of its owner: whether a request may go on, asked as soon as its header
// is read (the request without its body), false with the refusal; the answer to a request,
// and the answer to a request refused before it could be read whole (a malformed one, a header
// or body over its limit, one connection too many), STATUS and a sentence; all with every
// header the owner sends always.
struct HttpService {
    std::function<bool(const HttpRequest& head, HttpResponse& refusal)> admit;
    std::function<HttpResponse(const HttpRequest&)> handle;
    std::function<HttpResponse(int status, const std::string& sentence)> refuse;
    // The most bytes of a body for the request's target, asked once its header is read.
    std::function<std::size_t(const std::string& target)> body_limit;
};

// The longest request header read.
constexpr std::size_t HTTP_HEADER_LIMIT = 16 * 1024;
// The most connections served at once. One more closes the connection that has waited longest
// for a request (an idle one, or one whose client is still sending its header), as nginx reuses
// its idle connections: a client that opens connections and sends nothing cannot keep the page
// out. Only when every one is busy with a request that was let in is one more answered 503.
constexpr int HTTP_MAX_CONNECTIONS = 16;
// How long a client may take to send a request's header, and its body, before it is dropped;
// and how long the rest of a refused request is read and dropped.
constexpr int HTTP_HEADER_SECONDS = 10;
constexpr int HTTP_BODY_SECONDS = 60;
constexpr int HTTP_DRAIN_SECONDS = 5;
// No body limit that `body_limit` gives is larger than this.
constexpr std::size_t HTTP_LARGEST_BODY = 64 * 1024 * 1024;

// Answers the bytes `raw` as the server answers one request that arrives as them, without a
// socket: the bytes of the answer (the one to the first request, or a refusal). For the fuzz
// target and for tests of the parsing's limits.
std::string answer_raw_request(const HttpService& service, const std::string& raw);

// The loopback server: listens on 127.0.0.1 only, a thread for each connection.
class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1:PORT (0: a free port the system picks). False, with `reason`, when it
    // cannot.
    bool listen(unsigned short port, std::string& reason);
    // The port bound.
    unsigned short port() const;
    // Serves connections until `stop` says so (asked a few times a second), then closes every
    // connection and waits for their threads.
    void serve(const HttpService& service, const std::function<bool()>& stop);

    struct State;

private:
    std::unique_ptr<State> state_;
};
