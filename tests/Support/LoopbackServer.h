#pragma once

// A cpp-httplib server on 127.0.0.1 at an ephemeral port, running on its own thread for one test.
// Register handlers on `http` before calling start().

#include <httplib.h>

#include <string>
#include <thread>

class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Binds (so connections queue at once) and serves on a thread; answers the port, or -1.
    int start()
    {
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
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    httplib::Server http;

private:
    int m_port = -1;
    std::thread m_thread;
};
