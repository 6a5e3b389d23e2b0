#pragma once

// A cpp-httplib server on 127.0.0.1 at an ephemeral port, running on its own thread for one test: plain HTTP,
// or HTTPS with a certificate and key of the test's (see SelfSignedCertificate.h).
// Register handlers on `http` before calling start().

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

class LoopbackServer {
    // Declared first: `http` refers to it.
    std::unique_ptr<httplib::Server> m_server;

public:
    LoopbackServer()
        : LoopbackServer(std::make_unique<httplib::Server>(), "http")
    {
    }
    // Serves HTTPS with this certificate and key (the server takes its own references).
    LoopbackServer(X509* certificate, EVP_PKEY* key)
        : LoopbackServer(std::make_unique<httplib::SSLServer>(certificate, key), "https")
    {
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Binds (so connections queue at once) and serves on a thread; answers the port, or -1.
    int start()
    {
        if (!http.is_valid())
            return -1;
        m_port = http.bind_to_any_port("127.0.0.1");
        if (m_port > 0) {
            m_thread = std::thread([this] { http.listen_after_bind(); });
            // stop() is ignored until the accept loop runs, so wait for it to begin.
            while (!http.is_running())
                std::this_thread::yield();
        }
        return m_port;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            http.stop();
            m_thread.join();
        }
    }

    std::string url(const std::string& path) const
    {
        return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
    }

    httplib::Server& http;

private:
    LoopbackServer(std::unique_ptr<httplib::Server> server, std::string scheme)
        : m_server(std::move(server))
        , http(*m_server)
        , m_scheme(std::move(scheme))
    {
    }

    std::string m_scheme;
    int m_port = -1;
    std::thread m_thread;
};
