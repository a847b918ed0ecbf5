/*
 * Accepts WebSocket clients on the loopback address and joins each one through its own relay to
 * the browser's pipe. A connection reads one HTTP request, has it checked by Allowed, upgrades,
 * and then creates the relay that takes the client's messages. One thread runs the io_context, and
 * sockets and outgoing queues are touched there alone; what a relay sends back is posted to it.
 * Browser messages enter through FromBrowser from outside that thread, so the mutex guards the
 * relay list and the stopped flag.
 */
#include "browser/DevToolsEndpoint.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/random.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "browser/DevToolsRelay.h"

namespace hostsim {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr const char* kPathPrefix = "/devtools/browser/";
// A page's screenshot or a big script comes as one message.
constexpr std::size_t kLargestMessage = 512u << 20;

// Equal without telling by its time how much of the token a guess had right.
bool SameText(beast::string_view a, const std::string& b) {
    // Leaving early on the length tells nothing about the token, since every token is equally
    // long. The loop then reads all bytes, and one differing bit stays set in the result.
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < b.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Host names ignore case. The sizes are compared first because std::equal would otherwise read
// past the end of a shorter allowed name. The casts are needed because tolower is undefined for
// negative values.
bool SameHost(beast::string_view host, const std::string& allowed) {
    return host.size() == allowed.size() &&
           std::equal(host.begin(), host.end(), allowed.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string MakeToken() {
    unsigned char bytes[24];
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so the loop goes on filling from where it
    // stopped.
    while (got < sizeof bytes) {
        const ssize_t read = getrandom(bytes + got, sizeof bytes - got, 0);
        if (read <= 0) throw std::runtime_error("the system gave no random bytes for the DevTools token");
        got += static_cast<std::size_t>(read);
    }
    std::string token;
    // Two digits and the terminating null. The padding keeps the length fixed: byte 10 becomes
    // "0a", and 24 bytes give 48 digits.
    char digits[3];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        token += digits;
    }
    return token;
}

struct DevToolsEndpoint::State {
    class Connection;

    // Declared first because the acceptor is built from it, and so destroyed after it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::string token;
    int port = 0;
    std::function<void(const std::string&)> toBrowser;
    // Counted on the endpoint's thread and read from others through Refused, hence atomic.
    std::atomic<int> refused{0};

    std::mutex mutex;
    bool stopped = false;
    // Every client's relay, also of clients that went: the answers to their
    // last commands still come.
    std::list<std::shared_ptr<DevToolsRelay>> relays;

    void Accept();
    bool Allowed(const http::request<http::string_body>& request, http::status& status) const;
    void Stop();
};

// A connection has no owner but its pending handlers, each of which holds a shared pointer to it.
// When an operation fails and no handler is left, the object goes and its socket closes with it.
class DevToolsEndpoint::State::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(State& state, tcp::socket socket) : state_(state), stream_(std::move(socket)) {}

    // Separate from the constructor because shared_from_this works only once a shared pointer owns
    // the object.
    void Start() {
        parser_.emplace();
        parser_->header_limit(16 * 1024);
        parser_->body_limit(4 * 1024);
        // The ten seconds run until expires_never below, so they cover reading the request and
        // also writing a refusal. A client that stays silent is dropped.
        stream_.expires_after(std::chrono::seconds(10));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRequest(error); });
    }

private:
    void OnRequest(beast::error_code error) {
        if (error) return;
        http::request<http::string_body> request = parser_->release();
        http::status status = http::status::ok;
        if (!state_.Allowed(request, status)) {
            ++state_.refused;
            // The write uses the response after this function has returned, so the handler shares
            // its ownership.
            auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
            response->set(http::field::content_type, "text/plain");
            response->body() = status == http::status::not_found ? "Not found" : "Refused";
            response->keep_alive(false);
            response->prepare_payload();
            http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code, std::size_t) {
                beast::error_code ignored;
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            });
            return;
        }
        // The WebSocket stream keeps its own timeouts, and the timer of the TCP stream would
        // otherwise still cut the connection. After the move on the next line only socket_ may be
        // used.
        stream_.expires_never();
        socket_.emplace(std::move(stream_));
        socket_->read_message_max(kLargestMessage);
        websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.idle_timeout = websocket::stream_base::none();  // a test may pause as long as it likes
        socket_->set_option(timeouts);
        socket_->async_accept(request, [self = shared_from_this()](beast::error_code error) { self->OnOpen(error); });
    }

    void OnOpen(beast::error_code error) {
        if (error) return;
        // The relay outlives its client in the relay list, so its callbacks hold weak pointers;
        // strong ones would keep the connection alive with it. A text posted for a client that
        // went is dropped when the lock fails.
        std::weak_ptr<Connection> weak = shared_from_this();
        asio::io_context& io = state_.io;
        relay_ = std::make_shared<DevToolsRelay>(
            state_.toBrowser,
            [weak, &io](const std::string& text) {
                // The relay may call from the thread that brings browser messages, so the text is
                // copied and handed to the endpoint's thread, the one that owns the queue.
                asio::post(io, [weak, text] {
                    if (auto self = weak.lock()) self->Queue(text);
                });
            },
            [weak, &io] {
                asio::post(io, [weak] {
                    if (auto self = weak.lock()) self->End();
                });
            });
        {
            std::lock_guard<std::mutex> lock(state_.mutex);
            // Tested under the lock Stop takes, so no relay joins the list after stopping. The
            // relay is listed before Open, so FromBrowser can already offer it the answers to what
            // it sends.
            if (state_.stopped) return;
            state_.relays.push_back(relay_);
        }
        relay_->Open();
        Read();
    }

    // Each finished read starts the next, so one is pending at a time. The buffer is emptied in
    // between, or the next message would be appended to the last one.
    void Read() {
        socket_->async_read(incoming_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                self->relay_->Close();
                return;
            }
            self->relay_->FromClient(beast::buffers_to_string(self->incoming_.data()));
            self->incoming_.consume(self->incoming_.size());
            self->Read();
        });
    }

    // The text being written stays at the front, so a size of 1 means no write was running. Of
    // three texts queued in a row the first starts writing and the other two wait. A deque keeps
    // its elements in place on push_back, so the running write's buffer stays valid.
    void Queue(const std::string& text) {
        outgoing_.push_back(text);
        if (outgoing_.size() == 1) Write();
    }

    // Beast allows one write at a time, so the handler starts the next. After an error the front
    // is not removed, so later calls of Queue never see a size of 1 and start nothing.
    void Write() {
        socket_->text(true);
        socket_->async_write(asio::buffer(outgoing_.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                self->relay_->Close();
                return;
            }
            self->outgoing_.pop_front();
            if (!self->outgoing_.empty()) self->Write();
        });
    }

    // The read still pending ends with an error once the socket closes and calls Close on the
    // relay again, so that call has to bear repetition.
    void End() {
        relay_->Close();
        if (socket_) socket_->async_close(websocket::close_code::going_away, [self = shared_from_this()](beast::error_code) {});
    }

    State& state_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<websocket::stream<beast::tcp_stream>> socket_;
    beast::flat_buffer incoming_;
    std::deque<std::string> outgoing_;
    std::shared_ptr<DevToolsRelay> relay_;
};

// The first failed check sets the status: 403 for the host or an origin, 404 for the path, 400 for
// a correct path without an upgrade. On port 9222, "LOCALHOST:9222" passes, while "localhost"
// without the port or a missing Host does not.
bool DevToolsEndpoint::State::Allowed(const http::request<http::string_body>& request, http::status& status) const {
    const std::string portText = ":" + std::to_string(port);
    const beast::string_view host = request[http::field::host];
    // Another Host is a name that points here by someone else's DNS answer.
    if (!SameHost(host, "127.0.0.1" + portText) && !SameHost(host, "localhost" + portText)) {
        status = http::status::forbidden;
        return false;
    }
    if (request.find(http::field::origin) != request.end()) {
        status = http::status::forbidden;
        return false;
    }
    if (!SameText(request.target(), kPathPrefix + token)) {
        status = http::status::not_found;
        return false;
    }
    if (!websocket::is_upgrade(request)) {
        status = http::status::bad_request;
        return false;
    }
    return true;
}

// Each accept starts the next, also after an error, so one failed connection does not end the
// listening; an aborted accept does.
void DevToolsEndpoint::State::Accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error) {
            if (error == asio::error::operation_aborted) return;
        } else {
            std::make_shared<Connection>(*this, std::move(socket))->Start();
        }
        Accept();
    });
}

// The lock is released before the join, because OnOpen on the other thread may be waiting for it.
// A second call, such as the destructor's after Stop, returns at once. It must not run on the
// endpoint's own thread, which would then join itself.
void DevToolsEndpoint::State::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopped) return;
        stopped = true;
    }
    io.stop();
    if (thread.joinable()) thread.join();
}

DevToolsEndpoint::DevToolsEndpoint(int port, std::function<void(const std::string&)> toBrowser)
    : state_(std::make_shared<State>()) {
    // The callback, the token and the port are all set before the thread starts, so its handlers
    // read them without a lock.
    state_->toBrowser = std::move(toBrowser);
    state_->token = MakeToken();
    beast::error_code error;
    const tcp::endpoint where(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
    state_->acceptor.open(where.protocol(), error);
    // Reusing a port left in TIME_WAIT is all this allows: no SO_REUSEPORT,
    // which would let a second listener share it.
    if (!error && fcntl(state_->acceptor.native_handle(), F_SETFD, FD_CLOEXEC) != 0) {
        error = beast::error_code(errno, boost::system::system_category());
    }
    // The option has to be set before bind to have an effect. Each step runs only if none failed
    // before it, so the first error is the one reported.
    if (!error) state_->acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) state_->acceptor.bind(where, error);
    if (!error) state_->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error == asio::error::address_in_use) {
        throw std::runtime_error("the DevTools port 127.0.0.1:" + std::to_string(port) + " is taken");
    }
    if (error) {
        throw std::runtime_error("the DevTools port 127.0.0.1:" + std::to_string(port) +
                                 " cannot be opened (" + error.message() + ")");
    }
    // For port 0 the system picks one, so the real number is read back; Allowed compares the Host
    // with it.
    state_->port = state_->acceptor.local_endpoint().port();
    // An accept has to be pending before the thread starts, since run returns at once when there
    // is no work.
    state_->Accept();
    state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

DevToolsEndpoint::~DevToolsEndpoint() { state_->Stop(); }

void DevToolsEndpoint::Stop() { state_->Stop(); }

int DevToolsEndpoint::Port() const { return state_->port; }

std::string DevToolsEndpoint::Address() const { return PublicAddress() + state_->token; }

std::string DevToolsEndpoint::PublicAddress() const {
    return "ws://127.0.0.1:" + std::to_string(state_->port) + kPathPrefix;
}

int DevToolsEndpoint::Refused() const { return state_->refused.load(); }

bool DevToolsEndpoint::FromBrowser(const nlohmann::json& message) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Relays are asked in the order they joined, and the first that takes the message ends the
    // search. The lock is held throughout, so a relay must not call back into FromBrowser or Stop
    // from here.
    for (const auto& relay : state_->relays) {
        if (relay->FromBrowser(message)) return true;
    }
    // An answer to a command of a client that went before it came.
    return DevToolsRelay::InRelayRange(message);
}

}  // namespace hostsim
