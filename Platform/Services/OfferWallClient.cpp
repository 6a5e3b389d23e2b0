/*
 * Holds the app-wide offer-wall client, which is a NullOfferWallClient unless another is set. It
 * also gives the null client's answers, each posted to the main run loop, so a caller hears back
 * on a later turn and never within its own call.
 */
#include "Platform/Services/OfferWallClient.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"

namespace platform {

namespace {

std::unique_ptr<OfferWallClient>& sharedClient()
{
    static std::unique_ptr<OfferWallClient> client = std::make_unique<NullOfferWallClient>();
    return client;
}

} // namespace

OfferWallClient& OfferWallClient::shared() { return *sharedClient(); }

void OfferWallClient::setShared(std::unique_ptr<OfferWallClient> client)
{
    // Setting null puts a fresh NullOfferWallClient back, so shared() always has a client to
    // return.
    sharedClient() = client ? std::move(client) : std::make_unique<NullOfferWallClient>();
}

void NullOfferWallClient::connect(const std::string&)
{
    RunLoop::main().post([] { NotificationCenter::defaultCenter().post(kConnectFailed); });
}

void NullOfferWallClient::requestFeaturedApp(const std::string&)
{
    RunLoop::main().post(
        [] { NotificationCenter::defaultCenter().post(kFeaturedApp, std::optional<OfferWallFeaturedApp>{}); });
}

void NullOfferWallClient::requestDisplayAd(OfferWallDisplayAdDelegate* delegate)
{
    *m_adDelegate = delegate;
    // The delegate may let go before the loop comes round: it is asked only while still attached.
    RunLoop::main().post([attached = m_adDelegate, delegate] {
        // The failure reaches the delegate only if no other delegate has been requested since and
        // it was not detached.
        if (*attached == delegate && delegate)
            delegate->didFailWithMessage("no offer wall");
    });
}

void NullOfferWallClient::detachDisplayAdDelegate(OfferWallDisplayAdDelegate* delegate)
{
    if (*m_adDelegate == delegate)
        *m_adDelegate = nullptr;
}

} // namespace platform
