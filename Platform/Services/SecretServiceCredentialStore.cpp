/*
 * Keeps passwords in the desktop secret service through libsecret's blocking calls, each entry
 * keyed by the schema's service and account attributes. Every call is bounded by a Deadline, whose
 * watcher thread cancels the call's GCancellable once the timeout passes. A failure becomes a
 * false or empty result, and the log hears of it once per store.
 */
#include "Platform/Services/SecretServiceCredentialStore.h"

#include "Platform/Foundation/Log.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace platform {

namespace {

const SecretSchema* schema()
{
    // With SECRET_SCHEMA_NONE the schema name is stored with each item and matched on lookup. The
    // entry with a null name ends the attribute list.
    static const SecretSchema s = {"net.tavrin.Password", SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Cancels the call it guards once the time is up, so a service that never answers cannot hold the app.
class Deadline {
public:
    explicit Deadline(double seconds)
        : m_cancellable(g_cancellable_new())
    {
        m_thread = std::thread([this, seconds] {
            std::unique_lock lock(m_mutex);
            // The predicate covers a destructor that sets m_done before the wait starts, and
            // spurious wakeups; cancelling happens only on a real timeout.
            if (!m_cv.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_done; }))
                g_cancellable_cancel(m_cancellable);
        });
    }
    ~Deadline()
    {
        {
            // m_done is set under the mutex so the watcher either sees it or is woken. The join
            // comes before the unref so the thread never touches a freed cancellable.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
        g_object_unref(m_cancellable);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return m_cancellable; }

private:
    GCancellable* m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

// Takes the error's text and frees it.
std::string takeMessage(GError* error)
{
    // The error is freed here, so callers must not use it afterwards.
    std::string message = error && error->message ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    return message;
}

} // namespace

SecretServiceCredentialStore::SecretServiceCredentialStore(double timeoutSeconds)
    : m_timeout(timeoutSeconds)
{
}

void SecretServiceCredentialStore::reportFailure(const char* operation, const std::string& message)
{
    // Once: without a service every call fails the same way. The message never holds the password.
    if (!m_reportedUnavailable.exchange(true))
        log("CredentialStore: no secret service answers on the session bus (%s: %s); passwords are kept nowhere",
            operation, message.c_str());
}

bool SecretServiceCredentialStore::setPassword(const std::string& service, const std::string& account,
    const std::string& password)
{
    Deadline deadline(m_timeout);
    GError* error = nullptr;
    std::string label = "Tavrin: " + service + " (" + account + ")";
    // The label is only the name the service shows; lookups match by the two attributes.
    gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
        deadline.cancellable(), &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (!stored || error) {
        reportFailure("store", takeMessage(error));
        return false;
    }
    return true;
}

std::optional<std::string> SecretServiceCredentialStore::password(const std::string& service,
    const std::string& account)
{
    Deadline deadline(m_timeout);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), deadline.cancellable(), &error, "service", service.c_str(),
        "account", account.c_str(), nullptr);
    // An error wins over any value found, and that value is freed unread.
    if (error) {
        reportFailure("lookup", takeMessage(error));
        if (found)
            secret_password_free(found);
        return std::nullopt;
    }
    // No error and no value means no matching entry, which is not logged.
    if (!found)
        return std::nullopt;
    std::string result = found;
    secret_password_free(found);
    return result;
}

bool SecretServiceCredentialStore::deletePassword(const std::string& service, const std::string& account)
{
    Deadline deadline(m_timeout);
    GError* error = nullptr;
    // The return value is ignored, so true means only that the service answered without an error,
    // whether or not anything was removed.
    secret_password_clear_sync(schema(), deadline.cancellable(), &error, "service", service.c_str(), "account",
        account.c_str(), nullptr);
    if (error) {
        reportFailure("delete", takeMessage(error));
        return false;
    }
    return true;
}

bool SecretServiceCredentialStore::isAvailable()
{
    Deadline deadline(m_timeout);
    GError* error = nullptr;
    // Looks up an entry not expected to exist: an empty answer still means the service is there.
    // Only an error, a timeout's cancellation included, means unavailable.
    gchar* found = secret_password_lookup_sync(schema(), deadline.cancellable(), &error, "service",
        "availability probe", "account", "-", nullptr);
    if (found)
        secret_password_free(found);
    if (error) {
        g_error_free(error);
        return false;
    }
    return true;
}

} // namespace platform
