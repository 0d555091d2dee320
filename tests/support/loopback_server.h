// SPDX-License-Identifier: MIT
#pragma once
// A real HTTP server (or an https one with a self-signed certificate) on 127.0.0.1 for tests,
// on a port the system picks, keeping a record of every request that reached it; and a port
// on 127.0.0.1 that refuses connections.
// Nothing here talks to any other address.

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
    std::string method;
    std::string target;      // as sent: path and query, still encoded
    std::string path;        // decoded
    httplib::Params params;  // decoded query values
    httplib::Headers headers;
};

class LoopbackServer {
  public:
    LoopbackServer() : LoopbackServer(std::make_unique<httplib::Server>()) {}
    // An https server whose certificate, for 127.0.0.1, is signed by itself: a client that
    // verifies its peers refuses it.
    struct SelfSigned {};
    explicit LoopbackServer(SelfSigned) : LoopbackServer(MakeSelfSignedServer()) {
        scheme_ = "https";
    }

    ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Handlers go in before Start.
    httplib::Server& Routes() { return *server_; }

    // Answers GETs of pattern with a fixed status and body.
    void Answer(const std::string& pattern, int status, const std::string& body,
                const std::string& type = "text/plain") {
        server_->Get(pattern,
                     [status, body, type](const httplib::Request&, httplib::Response& res) {
                         res.status = status;
                         res.set_content(body, type.c_str());
                     });
    }
    // Sends GETs of pattern on to location (status 302).
    void Redirect(const std::string& pattern, const std::string& location) {
        server_->Get(pattern, [location](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(location);
        });
    }
    // Answers GETs of pattern only when the server stops: later than any client waits.
    void AnswerLate(const std::string& pattern) {
        server_->Get(pattern, [this](const httplib::Request&, httplib::Response& res) {
            HoldReply();
            res.set_content("too late", "text/plain");
        });
    }

    // Binds 127.0.0.1 and serves in a thread of its own; false when nothing could be bound.
    bool Start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Stopping before the loop runs would leave it running; connections queue meanwhile.
        while (!server_->is_running()) std::this_thread::yield();
        return true;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int Port() const { return port_; }
    std::string Address() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
    std::string Url(const std::string& target) const { return Address() + target; }

    std::vector<RecordedRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // For a handler that must answer later than any client waits: returns when the server
    // stops, or after the limit so that a forgotten stop cannot hang a test run.
    void HoldReply(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait_for(lock, limit, [this] { return stopping_; });
    }

  private:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
        // A client that gave up leaves a closed socket that the reply is then written to.
        std::signal(SIGPIPE, SIG_IGN);
        server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back({req.method, req.target, req.path, req.params, req.headers});
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

    static std::unique_ptr<httplib::Server> MakeSelfSignedServer() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        // The name the client asks for is right: only the signer is unknown.
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        if (X509_EXTENSION* san =
                X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
            X509_add_ext(cert, san, -1);
            X509_EXTENSION_free(san);
        }
        X509_sign(cert, key, EVP_sha256());
        auto server = std::make_unique<httplib::SSLServer>(cert, key);  // holds its own references
        X509_free(cert);
        EVP_PKEY_free(key);
        return server;
    }

    std::unique_ptr<httplib::Server> server_;
    std::string scheme_ = "http";
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::vector<RecordedRequest> requests_;
};

// A port on 127.0.0.1 that is bound but never listens, so a connection is refused at once
// and no other program can take the port while this lives.
class RefusingPort {
  public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return port_; }  // 0 when no port could be bound
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_ = -1;
    int port_ = 0;
};
