#pragma once

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResponse.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class CurlTransfer;
class RunLoop;

// HTTP exchanges that run side by side on one worker thread (libcurl's multi interface) and report on a
// run loop, by the same rules as HttpClient (http and https only, redirects included; TLS verified).
// The request's time-out is kept on the loop's clock, so a manual clock decides when a slow exchange gives
// up; libcurl's own time-out backs it up in real time. While an exchange is under way the loop's virtual
// time stands still (RunLoop::beginExternalWork). Safe from any thread; completions run on the loop.
class AsyncHttpClient {
public:
    using Completion = std::function<void(HttpResponse)>;

    // The client reporting on the main run loop.
    static AsyncHttpClient& shared();

    explicit AsyncHttpClient(RunLoop& loop);
    ~AsyncHttpClient();
    AsyncHttpClient(const AsyncHttpClient&) = delete;
    AsyncHttpClient& operator=(const AsyncHttpClient&) = delete;

    // Starts the exchange; its completion runs once on the loop, unless it is cancelled first. Answers
    // the exchange's id, or 0 with `error` set when it cannot start (then no completion follows).
    uint64_t start(const HttpRequest& request, Completion completion, std::string* error = nullptr);
    // Ends the exchange without its completion; nothing when it has already reported.
    void cancel(uint64_t id);
    // Exchanges started that have neither reported nor been cancelled.
    size_t inFlight() const;

private:
    struct Transfer;

    void ensureWorker();
    void workerMain();
    // Takes the exchange out of the live set; answers it when this call did.
    std::shared_ptr<Transfer> takeLive(uint64_t id);
    void expire(uint64_t id);
    std::string timeoutSelector(uint64_t id) const;

    RunLoop& m_loop;
    mutable std::mutex m_mutex;
    std::map<uint64_t, std::shared_ptr<Transfer>> m_live;
    std::vector<std::shared_ptr<Transfer>> m_toAdd;
    std::vector<uint64_t> m_toRemove;
    uint64_t m_nextId = 1;
    bool m_stop = false;
    void* m_multi = nullptr; // CURLM*, touched by the worker only once made
    std::thread m_worker;
};

} // namespace platform
