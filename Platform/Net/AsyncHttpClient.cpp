#include "Platform/Net/AsyncHttpClient.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/CurlTransfer.h"

#include <curl/curl.h>

#include <atomic>
#include <unordered_map>

namespace platform {

struct AsyncHttpClient::Transfer {
    uint64_t id = 0;
    std::unique_ptr<CurlTransfer> curl;
    Completion completion;
    // Set once the caller gave the exchange up (cancel, time-out); progress still queued for it is dropped.
    // An exchange that completes keeps its queued progress: it runs before the completion.
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
};

AsyncHttpClient& AsyncHttpClient::shared()
{
    // The main loop is made first, so it outlives the client at exit.
    static AsyncHttpClient client(RunLoop::main());
    return client;
}

AsyncHttpClient::AsyncHttpClient(RunLoop& loop)
    : m_loop(loop)
{
}

AsyncHttpClient::~AsyncHttpClient()
{
    std::vector<std::shared_ptr<Transfer>> left;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        for (auto& [id, transfer] : m_live) {
            transfer->abandoned->store(true);
            left.push_back(transfer);
        }
        m_live.clear();
    }
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    if (m_worker.joinable())
        m_worker.join();
    for (auto& transfer : left) {
        m_loop.cancelPrevious(this, timeoutSelector(transfer->id));
        m_loop.endExternalWork();
    }
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

std::string AsyncHttpClient::timeoutSelector(uint64_t id) const { return "timeout-" + std::to_string(id); }

void AsyncHttpClient::ensureWorker()
{
    // Under m_mutex.
    if (m_worker.joinable())
        return;
    CurlTransfer::ensureCurlInitialised();
    m_multi = curl_multi_init();
    if (m_multi)
        m_worker = std::thread([this] { workerMain(); });
}

uint64_t AsyncHttpClient::start(const HttpRequest& request, Completion completion, std::string* error)
{
    std::string why;
    uint64_t reserved;
    {
        std::lock_guard lock(m_mutex);
        reserved = m_nextId++;
    }
    auto transfer = std::make_shared<Transfer>();
    if (request.uploadProgress) {
        // Reported on the worker; handed to the loop, and dropped there once the caller gave the exchange up.
        HttpRequest withProgress = request;
        withProgress.uploadProgress = [this, abandoned = transfer->abandoned,
                                          report = request.uploadProgress](uint64_t sent, uint64_t total) {
            m_loop.post([abandoned, report, sent, total] {
                if (!abandoned->load())
                    report(sent, total);
            });
        };
        transfer->curl = CurlTransfer::make(withProgress, why);
    } else {
        transfer->curl = CurlTransfer::make(request, why);
    }
    transfer->completion = std::move(completion);
    uint64_t id = 0;
    if (transfer->curl) {
        std::lock_guard lock(m_mutex);
        ensureWorker();
        if (!m_multi || m_stop) {
            why = "the HTTP worker is not running";
        } else {
            id = reserved;
            transfer->id = id;
            m_live.emplace(id, transfer);
            m_toAdd.push_back(transfer);
            m_loop.beginExternalWork();
        }
    }
    if (id == 0) {
        if (error)
            *error = why;
        return 0;
    }
    m_loop.performAfter(this, timeoutSelector(id), request.timeout, [this, id] { expire(id); });
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    return id;
}

std::shared_ptr<AsyncHttpClient::Transfer> AsyncHttpClient::takeLive(uint64_t id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_live.find(id);
    if (it == m_live.end())
        return nullptr;
    auto transfer = it->second;
    m_live.erase(it);
    m_toRemove.push_back(id);
    transfer->abandoned->store(true);
    return transfer;
}

void AsyncHttpClient::cancel(uint64_t id)
{
    std::shared_ptr<Transfer> transfer = takeLive(id);
    if (!transfer)
        return;
    // What the completion holds goes away here, not on the worker.
    Completion dropped = std::move(transfer->completion);
    m_loop.cancelPrevious(this, timeoutSelector(id));
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    m_loop.endExternalWork();
}

void AsyncHttpClient::expire(uint64_t id)
{
    std::shared_ptr<Transfer> transfer = takeLive(id);
    if (!transfer)
        return; // it has just reported
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    HttpResponse response;
    response.error = "The request timed out.";
    Completion completion = std::move(transfer->completion);
    m_loop.endExternalWork();
    if (completion)
        completion(std::move(response));
}

size_t AsyncHttpClient::inFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_live.size();
}

void AsyncHttpClient::workerMain()
{
    CURLM* multi = static_cast<CURLM*>(m_multi);
    // The transfers libcurl works on, by handle; the easy handle goes with its transfer.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> running;
    for (;;) {
        std::vector<std::shared_ptr<Transfer>> adds;
        std::vector<uint64_t> removes;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
            adds.swap(m_toAdd);
            removes.swap(m_toRemove);
        }
        for (auto& transfer : adds) {
            if (curl_multi_add_handle(multi, transfer->curl->handle()) == CURLM_OK) {
                running.emplace(transfer->curl->handle(), transfer);
            } else if (takeLive(transfer->id)) {
                m_loop.cancelPrevious(this, timeoutSelector(transfer->id));
                HttpResponse response;
                response.error = "could not start the HTTP exchange";
                m_loop.post([completion = std::move(transfer->completion), response = std::move(response)]() mutable {
                    if (completion)
                        completion(std::move(response));
                });
                m_loop.endExternalWork();
            }
        }
        for (uint64_t id : removes) {
            for (auto it = running.begin(); it != running.end(); ++it) {
                if (it->second->id == id) {
                    curl_multi_remove_handle(multi, it->first);
                    running.erase(it);
                    break;
                }
            }
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* handle = message->easy_handle;
            CURLcode result = message->data.result;
            auto it = running.find(handle);
            if (it == running.end())
                continue;
            std::shared_ptr<Transfer> transfer = it->second;
            curl_multi_remove_handle(multi, handle);
            running.erase(it);
            HttpResponse response = transfer->curl->finish(result);
            bool live;
            {
                std::lock_guard lock(m_mutex);
                live = m_live.erase(transfer->id) > 0;
                std::erase(m_toRemove, transfer->id);
            }
            if (!live)
                continue; // cancelled or timed out meanwhile
            m_loop.cancelPrevious(this, timeoutSelector(transfer->id));
            // The completion is posted before the hold ends, so virtual time cannot pass it by.
            m_loop.post([completion = std::move(transfer->completion), response = std::move(response)]() mutable {
                if (completion)
                    completion(std::move(response));
            });
            m_loop.endExternalWork();
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [handle, transfer] : running)
        curl_multi_remove_handle(multi, handle);
}

} // namespace platform
