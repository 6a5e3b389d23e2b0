#pragma once

#include <map>
#include <memory>
#include <string>

class AppCircleOffer;

// Who waits for an offer source's next offer.
class AppCircleOfferDelegate {
public:
    virtual ~AppCircleOfferDelegate() = default;
    // The offer, or none when the source had none to give.
    virtual void gotNewAppCircleOffer(const std::shared_ptr<AppCircleOffer>& offer) = 0;
};

// What the two offer sources share: a one-shot delegate that gets the next offer handed out (its icon
// fetched first when it has none yet), and the offer last handed out. Made with std::make_shared (icon
// replies reach it only while it lives). Main thread only.
class OfferSource : public std::enable_shared_from_this<OfferSource> {
public:
    // The reward cookies of an offer: "rewardtype", "amount" and "timestamp".
    using Cookies = std::map<std::string, std::string>;
    // The largest offer icon decoded, either way.
    static constexpr int kIconMaxPixels = 512;

    virtual ~OfferSource() = default;

    virtual bool hasAnOfferInCache() const = 0;
    // The next cached offer; none when there is none.
    virtual std::shared_ptr<AppCircleOffer> getNewOfferFromCache() = 0;
    // Hands the offer out: to the delegate, after its icon is fetched when it has none.
    virtual void gotNewCurrentOffer(const std::shared_ptr<AppCircleOffer>& offer) = 0;
    // Sends the player to the offer; the reward follows once the install is confirmed.
    virtual void openOfferUrl(const AppCircleOffer& offer, const Cookies& cookies) = 0;

    // The delegate is kept until it has been given one offer (or none).
    const std::shared_ptr<AppCircleOfferDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<AppCircleOfferDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<AppCircleOffer>& currentOffer() const { return m_currentOffer; }

protected:
    // Fetches the icon (no JSON headers), then announces the offer, with the icon or without.
    void flurryOfferLoadAppIcon(const std::shared_ptr<AppCircleOffer>& offer);
    // The offer becomes the current one and goes to the delegate, which is then let go.
    virtual void notifyNewOfferAvailable(const std::shared_ptr<AppCircleOffer>& offer);

    std::shared_ptr<AppCircleOffer> m_currentOffer;

private:
    std::shared_ptr<AppCircleOfferDelegate> m_delegate;
};
