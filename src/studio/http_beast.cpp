// The HTTP side on Boost.Beast: its request parser with the header and body limits, and its
// connections with a deadline on every read, a thread each (each with its own io_context, so a
// connection's reads and writes go one after another in its thread and a slow client holds
// only its own).
#include "http.h"

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

using Parser = http::request_parser<http::string_body>;

// The refusal of a request that could not be read whole, by what stopped its reading; 0 when
// the connection is best just closed (the client went, or took too long).
int refusal_status(const beast::error_code& error) {
    if (error == http::error::header_limit) return 431;
    if (error == http::error::body_limit) return 413;
    if (error == http::error::end_of_stream || error == beast::error::timeout || error == net::error::eof ||
        error == net::error::operation_aborted || error == net::error::connection_reset)
        return 0;
    if (error.category() == beast::error_code(http::error::bad_target).category()) return 400;
    return 0;
}

const char* refusal_sentence(int status) {
    switch (status) {
    case 400: return "The request is not HTTP that this server reads.";
    case 413: return "The request's body is longer than this server takes.";
    case 431: return "The request's header is longer than this server takes.";
    case 503: return "Too many connections at once; try again.";
    default: return "The request was refused.";
    }
}

// The record of a request whose header Beast has read, the body left out. False when a header
// that must be there once is there more than once (two Hosts could be read two ways).
template <class Fields>
bool to_request_head(const http::request_header<Fields>& message, HttpRequest& request) {
    if (message.count(http::field::host) > 1 || message.count(http::field::origin) > 1 ||
        message.count(http::field::content_type) > 1 || message.count(HTTP_KEY_HEADER) > 1)
        return false;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.host = std::string(message[http::field::host]);
    request.origin = std::string(message[http::field::origin]);
    request.content_type = std::string(message[http::field::content_type]);
    request.key = std::string(message[HTTP_KEY_HEADER]);
    request.body.clear();
    return true;
}

http::response<http::string_body> to_message(const HttpResponse& answer, bool keep_alive) {
    http::response<http::string_body> message;
    message.version(11);
    message.result(static_cast<unsigned>(answer.status));
    for (const auto& header : answer.headers) message.insert(header.first, header.second);
    message.body() = answer.body;
    message.keep_alive(keep_alive);
    message.prepare_payload();
    return message;
}

std::string to_bytes(const http::response<http::string_body>& message) {
    std::ostringstream out;
    out << message;
    return out.str();
}

HttpResponse refusal(const HttpService& service, int status) {
    return service.refuse(status, refusal_sentence(status));
}

}  // namespace

std::string answer_raw_request(const HttpService& service, const std::string& raw) {
    Parser parser;
    parser.header_limit(HTTP_HEADER_LIMIT);
    parser.body_limit(HTTP_LARGEST_BODY);
    parser.eager(true);
    const auto refused = [&service](int status) {
        return status ? to_bytes(to_message(refusal(service, status), false)) : std::string();
    };
    beast::error_code error;
    std::size_t used = 0;
    bool admitted = false;
    HttpRequest request;
    for (;;) {
        if (parser.is_header_done() && !admitted) {
            // As the server does: the header's checks before a byte of the body is taken.
            if (!to_request_head(parser.get(), request)) return refused(400);
            HttpResponse refusal_answer;
            if (!service.admit(request, refusal_answer)) return to_bytes(to_message(refusal_answer, false));
            admitted = true;
            const std::size_t limit = service.body_limit(request.target);
            parser.body_limit(limit);
            if (parser.content_length() && *parser.content_length() > limit) return refused(413);
        }
        if (parser.is_done()) break;
        if (used == raw.size()) {
            // All of it is in: a request cut short, as a client that closes its connection.
            parser.put_eof(error);
            if (error) return refused(refusal_status(error));
            break;
        }
        used += parser.put(net::buffer(raw.data() + used, raw.size() - used), error);
        if (error == http::error::need_more) {
            used = raw.size();
            continue;
        }
        if (error) return refused(refusal_status(error));
    }
    request.body = parser.get().body();
    return to_bytes(to_message(service.handle(request), false));
}

// ---- the connections

namespace {

// Where a connection is, for the room it may be made to give up: `waiting` for a request's
// header (idle between requests, or still receiving one) or dropping what is left of a refused
// one; `busy` with a request let in, from its body to its answer; `closing` once the server has
// taken it back to make room.
enum class Phase { waiting, busy, closing };

struct Connection {
    net::io_context context;
    std::unique_ptr<beast::tcp_stream> stream;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<Phase> phase{Phase::waiting};
    // When it began to wait for its present request, on the steady clock.
    std::atomic<long long> waiting_since{0};
};

long long steady_now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// Runs the one operation that `start` begins on `connection`, within `limit`; its error.
template <class Start>
beast::error_code run_within(Connection& connection, std::chrono::seconds limit, Start start) {
    beast::error_code result = net::error::operation_aborted;
    connection.stream->expires_after(limit);
    start([&result](beast::error_code error, std::size_t) { result = error; });
    connection.context.restart();
    connection.context.run();
    return result;
}

void write_answer(Connection& connection, const http::response<http::string_body>& message) {
    run_within(connection, std::chrono::seconds(HTTP_BODY_SECONDS),
               [&](auto handler) { http::async_write(*connection.stream, message, handler); });
}

// After a refusal sent before the request was read whole: the rest of what the client sends is
// read and dropped for a while, so that it is not cut off mid-send (a reset) and gets to read
// the answer.
void drain(Connection& connection, beast::flat_buffer& buffer) {
    beast::error_code error;
    connection.stream->socket().shutdown(tcp::socket::shutdown_send, error);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(HTTP_DRAIN_SECONDS);
    std::size_t dropped = 0;
    while (!error && dropped < HTTP_LARGEST_BODY * 2 && std::chrono::steady_clock::now() < until) {
        buffer.consume(buffer.size());
        std::size_t got = 0;
        error = run_within(connection, std::chrono::seconds(HTTP_DRAIN_SECONDS), [&](auto handler) {
            connection.stream->async_read_some(buffer.prepare(64 * 1024), [&got, handler](beast::error_code e, std::size_t n) {
                got = n;
                handler(e, n);
            });
        });
        buffer.commit(got);
        dropped += got;
    }
}

// Writes the refusal `answer` and drops the rest of the request; the connection may be taken
// back meanwhile, as one that waits.
void refuse_and_drain(Connection& connection, beast::flat_buffer& buffer, const HttpResponse& answer) {
    write_answer(connection, to_message(answer, false));
    connection.phase = Phase::waiting;
    drain(connection, buffer);
}

void serve_connection(Connection& connection, const HttpService& service) {
    beast::flat_buffer buffer;
    for (;;) {
        Parser parser;
        parser.header_limit(HTTP_HEADER_LIMIT);
        // The parser weighs a declared length against its limit as it reads the header, before
        // the target's own limit can be set: the largest limit until then.
        parser.body_limit(HTTP_LARGEST_BODY);
        connection.waiting_since = steady_now();
        Phase expected = Phase::busy;
        if (!connection.phase.compare_exchange_strong(expected, Phase::waiting) && expected != Phase::waiting) break;
        beast::error_code error = run_within(connection, std::chrono::seconds(HTTP_HEADER_SECONDS), [&](auto handler) {
            http::async_read_header(*connection.stream, buffer, parser, handler);
        });
        // The header is in, or the server took the connection back to make room: the first wins.
        expected = Phase::waiting;
        if (!connection.phase.compare_exchange_strong(expected, Phase::busy)) break;
        if (error) {
            const int status = refusal_status(error);
            if (status) refuse_and_drain(connection, buffer, refusal(service, status));
            break;
        }
        // Whether the request may go on is told by its header alone: a body from anyone but the
        // page is never read, only dropped.
        HttpRequest request;
        if (!to_request_head(parser.get(), request)) {
            refuse_and_drain(connection, buffer, refusal(service, 400));
            break;
        }
        HttpResponse refused;
        if (!service.admit(request, refused)) {
            refuse_and_drain(connection, buffer, refused);
            break;
        }
        const std::size_t limit = service.body_limit(request.target);
        parser.body_limit(limit);
        if (parser.content_length() && *parser.content_length() > limit) error = http::error::body_limit;
        if (!error && beast::iequals(parser.get()[http::field::expect], "100-continue")) {
            // A client that waits to be told to send its body (curl does, for a large one).
            http::response<http::empty_body> go_on{http::status::continue_, 11};
            error = run_within(connection, std::chrono::seconds(HTTP_HEADER_SECONDS),
                               [&](auto handler) { http::async_write(*connection.stream, go_on, handler); });
        }
        if (!error && !parser.is_done())
            error = run_within(connection, std::chrono::seconds(HTTP_BODY_SECONDS),
                               [&](auto handler) { http::async_read(*connection.stream, buffer, parser, handler); });
        if (error) {
            const int status = refusal_status(error);
            if (status) refuse_and_drain(connection, buffer, refusal(service, status));
            break;
        }
        const bool keep_alive = parser.get().keep_alive();
        request.body = std::move(parser.get().body());
        const HttpResponse answer = service.handle(request);
        write_answer(connection, to_message(answer, keep_alive));
        if (!keep_alive) break;
    }
    connection.phase = Phase::closing;
    beast::error_code ignored;
    connection.stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
    connection.stream->socket().close(ignored);
}

// Takes back the connection that has waited longest for a request, to make room for a new one:
// it is closed in its own thread. False when every connection is busy.
bool take_back_one(std::list<std::shared_ptr<Connection>>& connections) {
    for (;;) {
        Connection* longest = nullptr;
        for (const auto& connection : connections)
            if (!connection->done && connection->phase == Phase::waiting &&
                (!longest || connection->waiting_since < longest->waiting_since))
                longest = connection.get();
        if (!longest) return false;
        // It may have got its header meanwhile: then it is busy, and another is looked for.
        Phase expected = Phase::waiting;
        if (!longest->phase.compare_exchange_strong(expected, Phase::closing)) continue;
        net::post(longest->context, [longest] {
            beast::error_code none;
            longest->stream->socket().shutdown(tcp::socket::shutdown_both, none);
            longest->stream->socket().close(none);
        });
        return true;
    }
}

}  // namespace

struct HttpServer::State {
    net::io_context context;
    tcp::acceptor acceptor{context};
    std::list<std::shared_ptr<Connection>> connections;
    std::mutex lock;
};

HttpServer::HttpServer() : state_(new State) {}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(unsigned short port, std::string& reason) {
    beast::error_code error;
    const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
    state_->acceptor.open(endpoint.protocol(), error);
    if (!error) state_->acceptor.bind(endpoint, error);
    if (!error) state_->acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        reason = error.message();
        return false;
    }
    return true;
}

unsigned short HttpServer::port() const {
    beast::error_code error;
    return state_->acceptor.local_endpoint(error).port();
}

void HttpServer::serve(const HttpService& service, const std::function<bool()>& stop) {
    State& state = *state_;
    bool accepting = false;
    const auto reap = [&state] {
        for (auto at = state.connections.begin(); at != state.connections.end();) {
            if ((*at)->done) {
                (*at)->thread.join();
                at = state.connections.erase(at);
            } else {
                ++at;
            }
        }
    };
    std::shared_ptr<Connection> next;
    while (!stop()) {
        reap();
        if (!accepting) {
            next = std::make_shared<Connection>();
            accepting = true;
            state.acceptor.async_accept(next->context, [&](beast::error_code error, tcp::socket socket) {
                accepting = false;
                if (error) return;
                int open = 0;
                for (const auto& connection : state.connections)
                    if (!connection->done && connection->phase != Phase::closing) ++open;
                if (open >= HTTP_MAX_CONNECTIONS && !take_back_one(state.connections)) {
                    // One too many, and none to take back: told so at once, not left waiting.
                    const std::string bytes = to_bytes(to_message(refusal(service, 503), false));
                    beast::error_code ignored;
                    net::write(socket, net::buffer(bytes), ignored);
                    socket.shutdown(tcp::socket::shutdown_both, ignored);
                    socket.close(ignored);
                    return;
                }
                std::shared_ptr<Connection> connection = std::move(next);
                connection->stream.reset(new beast::tcp_stream(std::move(socket)));
                connection->waiting_since = steady_now();
                try {
                    connection->thread = std::thread([connection, &service] {
                        serve_connection(*connection, service);
                        connection->done = true;
                    });
                } catch (const std::system_error&) {
                    // No thread to be had: this connection is closed, the server goes on.
                    return;
                }
                state.connections.push_back(connection);
            });
        }
        state.context.restart();
        state.context.run_for(std::chrono::milliseconds(200));
    }
    beast::error_code ignored;
    state.acceptor.close(ignored);
    state.context.restart();
    state.context.poll();
    // A connection waiting for its next request is closed; one being answered finishes its
    // answer (a preview is stopped by the interrupt that stops us) and then finds it closed.
    for (const auto& connection : state.connections) {
        Connection* raw = connection.get();
        net::post(raw->context, [raw] {
            beast::error_code none;
            raw->stream->socket().close(none);
        });
    }
    for (const auto& connection : state.connections) connection->thread.join();
    state.connections.clear();
}
