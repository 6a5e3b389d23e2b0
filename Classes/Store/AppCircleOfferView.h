#pragma once

#include "Classes/Store/OfferSource.h"
#include "Platform/Services/OfferWallClient.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class View;
}
class AppCircleOffer;
class CharacterStatus;
class PurchasePack;
class PurchaseWithOffers;

// The offer screen: one install offer and what it earns. In pack mode (a pack set) it shows the pack's
// goods and one grid app of the pack's price at a time, refresh stepping to the next; install records the
// pending offer and opens the app's store page. In offer mode it shows the reward item of the cookies and an
// offer source's offer; install opens it through its source. Laid out by "Layout/<nib>.json". Make it with
// std::make_shared. Main thread only.
class AppCircleOfferView : public platform::ViewController, public platform::OfferWallAdUIDelegate {
public:
    static constexpr const char* kTabletNib = "AppCircleOfferViewIpad";
    static constexpr const char* kPhoneNib = "AppCircleOfferView";

    // `offer` is none in pack mode.
    AppCircleOfferView(std::string nib, std::shared_ptr<AppCircleOffer> offer);
    ~AppCircleOfferView() override;

    PurchaseWithOffers* delegate() const { return m_delegate; }
    void setDelegate(PurchaseWithOffers* delegate) { m_delegate = delegate; }
    const std::shared_ptr<CharacterStatus>& characterStatus() const { return m_characterStatus; }
    void setCharacterStatus(std::shared_ptr<CharacterStatus> status) { m_characterStatus = std::move(status); }
    const std::optional<OfferSource::Cookies>& flurryOfferCookies() const { return m_flurryOfferCookies; }
    void setFlurryOfferCookies(OfferSource::Cookies cookies) { m_flurryOfferCookies = std::move(cookies); }
    const std::shared_ptr<PurchasePack>& purchasePack() const { return m_purchasePack; }
    void setPurchasePack(std::shared_ptr<PurchasePack> pack) { m_purchasePack = std::move(pack); }
    const std::shared_ptr<AppCircleOffer>& flurryOffer() const { return m_flurryOffer; }
    int32_t purchasePackOfferIndex() const { return m_purchasePackOfferIndex; }

    // Outlets.
    const std::shared_ptr<platform::Button>& btnClose() const { return m_btnClose; }
    const std::shared_ptr<platform::Button>& btnRefresh() const { return m_btnRefresh; }
    const std::shared_ptr<platform::ActivityIndicatorView>& spinRefresh() const { return m_spinRefresh; }
    const std::shared_ptr<platform::Label>& offerLblTitle() const { return m_offerLblTitle; }
    const std::shared_ptr<platform::ImageView>& offerIcon() const { return m_offerIcon; }
    const std::shared_ptr<platform::Button>& offerBtn() const { return m_offerBtn; }
    const std::shared_ptr<platform::ImageView>& offeredItem() const { return m_offeredItem; }
    const std::shared_ptr<platform::Label>& downloadAndBuyTextView() const { return m_downloadAndBuyTextView; }
    const std::shared_ptr<platform::ImageView>& offeredItemsImageView() const { return m_offeredItemsImageView; }
    const std::shared_ptr<platform::View>& adView() const { return m_adView; }
    // Our card behind the reward in offer mode (none when the layout names none).
    const std::shared_ptr<platform::ImageView>& offeredItemCard() const { return m_offeredItemCard; }

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    void touchInstall();
    void touchRefresh();
    void touchClose();
    void openAd() override { touchInstall(); }

    void displayCurrentOffer();
    void displayCurrentPackOffer();
    bool canBeRefreshed() const;
    void stopAnimatingOfferRefresh();
    // Makes the view a square of the diameter around its centre, with round corners.
    static void setRoundedView(platform::View& view, double diameter);

private:
    void tapJoyOfferLoadSuccess(const std::shared_ptr<AppCircleOffer>& offer);
    void tapJoyOfferLoadFailed();
    void layOutPack(bool tablet);
    void layOutOffer();
    bool isTablet() const;

    std::string m_nib;
    std::shared_ptr<CharacterStatus> m_characterStatus;
    std::optional<OfferSource::Cookies> m_flurryOfferCookies;
    std::shared_ptr<AppCircleOffer> m_flurryOffer;
    std::shared_ptr<platform::Button> m_btnClose;
    std::shared_ptr<platform::Button> m_btnRefresh;
    std::shared_ptr<platform::ActivityIndicatorView> m_spinRefresh;
    std::shared_ptr<platform::Label> m_offerLblTitle;
    std::shared_ptr<platform::ImageView> m_offerIcon;
    std::shared_ptr<platform::Label> m_offerDescription;
    std::shared_ptr<platform::Button> m_offerBtn;
    std::shared_ptr<platform::ImageView> m_offeredItem;
    std::shared_ptr<platform::Label> m_downloadAndBuyTextView;
    std::shared_ptr<platform::ImageView> m_offeredItemsImageView;
    std::shared_ptr<platform::ImageView> m_offeredItemCard;
    std::shared_ptr<platform::View> m_adView;
    std::shared_ptr<PurchasePack> m_purchasePack;
    int32_t m_purchasePackOfferIndex = 0;
    PurchaseWithOffers* m_delegate = nullptr;
    bool m_closed = false;
};
