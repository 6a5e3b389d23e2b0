/*
 * Builds and drives the offer screen in two modes, chosen by whether a purchase pack is set before
 * the view loads. loadView creates every view from the named layout, falling back to built-in
 * phone frames. viewDidLoad wires the buttons, lays out either the pack's goods or the single
 * reward, puts a 320 by 480 install area beneath the controls and shows the first offer. Refresh
 * either asks the offer-wall source for a new offer, whose result returns through notifications
 * observed from construction, or steps to the pack's next offer. After touchClose, m_closed makes
 * refresh, install and a second close do nothing.
 */
#include "Classes/Store/AppCircleOfferView.h"

#include "Classes/Scenes/SceneLayout.h"
#include "Classes/Store/AppCircleOffer.h"
#include "Classes/Store/AppCircleOffers.h"
#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Store/BubblePickerNumbers.h"
#include "Classes/Store/CharacterStatus.h"
#include "Classes/Store/PurchaseButtonItem.h"
#include "Classes/Store/PurchasePack.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/PurchaseWithOffers.h"
#include "Classes/Store/TapJoyOffers.h"
#include "Platform/Foundation/HtmlEntities.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

// Where the screen's parts lie without a layout, in phone points (a tablet doubles them and centres).
platform::Rect fallback(const std::string& name, bool tablet)
{
    static const std::map<std::string, platform::Rect> phone{{"offerIcon", {20, 50, 57, 57}},
        {"offerLblTitle", {88, 50, 180, 57}}, {"offerDescription", {20, 115, 280, 60}},
        {"downloadAndBuyTextView", {10, 190, 300, 50}}, {"offeredItemsImageView", {10, 190, 300, 150}},
        {"offeredItem", {175, 238, 44, 66}}, {"btnRefresh", {278, 62, 32, 32}}, {"offerBtn", {90, 400, 140, 44}},
        {"btnClose", {285, 5, 30, 30}}};
    // An unknown name gives an empty rect.
    auto found = phone.find(name);
    platform::Rect r = found != phone.end() ? found->second : platform::Rect();
    if (!tablet)
        return r;
    // Each value is doubled and x also moves right by 64: offerIcon {20, 50, 57, 57} becomes {104,
    // 100, 114, 114} on a tablet.
    return platform::Rect(64 + r.minX() * 2, r.minY() * 2, r.width() * 2, r.height() * 2);
}

// Null-safe, so notifications that arrive before viewDidLoad creates the spinner are ignored.
bool isSpinning(const platform::ActivityIndicatorView* spinner) { return spinner && spinner->isAnimating(); }

} // namespace

AppCircleOfferView::AppCircleOfferView(std::string nib, std::shared_ptr<AppCircleOffer> offer)
    : m_nib(std::move(nib))
    , m_flurryOffer(std::move(offer))
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // The notification's object is read as a shared offer; an object of any other type passes
    // null, which clears the shown offer.
    center.addObserver(this, TapJoyOffers::kLoadSuccessNotification, [this](const platform::Notification& note) {
        const auto* offer = note.objectAs<std::shared_ptr<AppCircleOffer>>();
        tapJoyOfferLoadSuccess(offer ? *offer : nullptr);
    });
    center.addObserver(this, TapJoyOffers::kLoadFailedNotification,
        [this](const platform::Notification&) { tapJoyOfferLoadFailed(); });
}

AppCircleOfferView::~AppCircleOfferView()
{
    // Observers and button targets capture this, so they are removed here to stop callbacks
    // reaching a destroyed screen.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    for (platform::Button* button : {m_btnClose.get(), m_btnRefresh.get(), m_offerBtn.get()})
        if (button)
            button->removeTarget(this);
    // The ad delegate is cleared only when the current offer carries an ad, which is the only case
    // where displayCurrentOffer sets this screen as that delegate.
    if (m_flurryOffer && m_flurryOffer->getTapJoyAd())
        platform::OfferWallClient::shared().setAdUIDelegate(nullptr);
}

bool AppCircleOfferView::isTablet() const { return platform::Screen::main().isTablet(); }

bool AppCircleOfferView::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    // Value 1 is accepted on every device and value 2 only on tablets; any other value is refused.
    return orientation == 1 || (orientation == 2 && isTablet());
}

void AppCircleOfferView::loadView()
{
    const bool tablet = isTablet();
    const platform::Rect bounds = platform::Screen::main().bounds();
    SceneLayout layout = SceneLayout::named(m_nib);
    // The layout's zone wins; the fallback frame is used only when the layout has no entry of that
    // name.
    auto zone = [&](const std::string& name) { return layout.zone(name).value_or(fallback(name, tablet)); };
    auto button = [&](const std::string& name, const char* image) {
        std::optional<SceneLayout::Button> entry = layout.button(name);
        auto made = std::make_shared<platform::Button>();
        made->setFrame(entry ? entry->frame : fallback(name, tablet));
        // The default image is used when the layout has no entry or its entry names no image.
        made->setImage(platform::Image::named(entry && !entry->image.empty() ? entry->image : image));
        return made;
    };

    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::black());
    // The dialogs' panel behind the offer, when the layout names one.
    if (std::optional<SceneLayout::Element> back = layout.image("background")) {
        auto panel = std::make_shared<platform::ImageView>(back->frame);
        panel->setImage(platform::Image::named(back->image));
        root->addSubview(panel);
    }
    // Our light card behind an offer-wall offer's reward, when the layout names one: the amount's dark ink does
    // not read on the dark panel. Pack mode has its goods panel and never shows it.
    if (std::optional<SceneLayout::Element> card = layout.image("offeredItemCard")) {
        m_offeredItemCard = std::make_shared<platform::ImageView>(card->frame);
        m_offeredItemCard->setImage(platform::Image::named(card->image));
        // Starts hidden; only layOutOffer shows it.
        m_offeredItemCard->setHidden(true);
        root->addSubview(m_offeredItemCard);
    }

    m_offeredItemsImageView = std::make_shared<platform::ImageView>(zone("offeredItemsImageView"));
    root->addSubview(m_offeredItemsImageView);
    m_offerIcon = std::make_shared<platform::ImageView>(zone("offerIcon"));
    root->addSubview(m_offerIcon);
    m_offerLblTitle = std::make_shared<platform::Label>(zone("offerLblTitle"));
    m_offerLblTitle->setFont(platform::Font::boldSystemFont(tablet ? 28 : 15));
    m_offerLblTitle->setTextColor(platform::Color::white());
    m_offerLblTitle->setNumberOfLines(2);
    root->addSubview(m_offerLblTitle);
    m_offerDescription = std::make_shared<platform::Label>(zone("offerDescription"));
    root->addSubview(m_offerDescription);
    m_downloadAndBuyTextView = std::make_shared<platform::Label>(zone("downloadAndBuyTextView"));
    m_downloadAndBuyTextView->setFont(platform::Font::boldSystemFont(tablet ? 26 : 14));
    m_downloadAndBuyTextView->setTextColor(platform::Color::white());
    m_downloadAndBuyTextView->setNumberOfLines(2);
    root->addSubview(m_downloadAndBuyTextView);
    m_offeredItem = std::make_shared<platform::ImageView>(zone("offeredItem"));
    root->addSubview(m_offeredItem);

    m_btnRefresh = button("btnRefresh", tablet ? "refreshIpad.png" : "refresh.png");
    root->addSubview(m_btnRefresh);
    m_offerBtn = button("offerBtn", tablet ? "formButtonIpad.png" : "formButton.png");
    std::optional<SceneLayout::Button> install = layout.button("offerBtn");
    // Here the layout's image goes to the background instead, so the "Install" title set below
    // stays visible on top of it.
    if (install && !install->image.empty()) {
        // The pill is the button's background; the title sits on it.
        m_offerBtn->setImage(nullptr);
        m_offerBtn->setBackgroundImage(platform::Image::named(install->image));
    }
    m_offerBtn->setTitle(platform::localized("Install"));
    m_offerBtn->setTitleFont(platform::Font::boldSystemFont(tablet ? 24 : 17));
    root->addSubview(m_offerBtn);
    m_btnClose = button("btnClose", tablet ? "XIpad.png" : "X.png");
    root->addSubview(m_btnClose);
    // Every outlet exists from here on, and viewDidLoad uses them without null checks.
    setView(root);
}

void AppCircleOfferView::viewDidLoad()
{
    const bool tablet = isTablet();
    platform::View& root = *view();
    m_btnClose->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { touchClose(); });
    m_btnRefresh->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { touchRefresh(); });
    m_offerBtn->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { touchInstall(); });

    m_spinRefresh = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::WhiteLarge);
    // The spinner takes the refresh button's place; it is shown only while the button is hidden.
    m_spinRefresh->setCenter(m_btnRefresh->center());
    m_spinRefresh->setUserInteractionEnabled(true);
    root.addSubview(m_spinRefresh);
    m_btnRefresh->setUserInteractionEnabled(true);

    m_offerIcon->setClipsToBounds(true);
    m_offerIcon->layer().setCornerRadius(tablet ? 20 : 10);
    m_offerIcon->layer().setBorderColor(platform::Color::black());
    m_offerIcon->layer().setBorderWidth(tablet ? 4 : 2);

    // The mode depends on whether a pack was set before the view loaded; setting one later does
    // not change the layout.
    if (m_purchasePack)
        layOutPack(tablet);
    else
        layOutOffer();

    // A touch anywhere on the top left area installs; the refresh button's surroundings do not.
    auto installArea = std::make_shared<platform::Button>();
    // The frame is fixed in phone points and is not doubled on tablets the way the fallback frames
    // are.
    installArea->setFrame(platform::Rect(0, 0, 320, 480));
    installArea->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { touchInstall(); });
    root.addSubview(installArea);
    // Added after the install area, so touches inside the refresh button's frame reach this view
    // instead of triggering install.
    auto refreshGuard = std::make_shared<platform::View>(m_btnRefresh->frame());
    refreshGuard->setUserInteractionEnabled(true);
    root.addSubview(refreshGuard);

    // Raised above the install area in this order, which leaves the refresh button on top, then
    // the spinner, the close button and the install button.
    root.bringSubviewToFront(m_offerBtn.get());
    root.bringSubviewToFront(m_btnClose.get());
    root.bringSubviewToFront(m_spinRefresh.get());
    root.bringSubviewToFront(m_btnRefresh.get());

    if (m_purchasePack)
        displayCurrentPackOffer();
    else
        displayCurrentOffer();
}

void AppCircleOfferView::layOutPack(bool tablet)
{
    BubblePickerNumbers numbers;
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    std::vector<std::shared_ptr<PurchaseButtonItem>> items;
    if (packs)
        items = packs->getPurchaseButtonItemsFromPurchasePack(*m_purchasePack, false);

    // Only the height comes from the image; the width and origin stay those of the items view.
    std::shared_ptr<platform::Image> panel = platform::Image::named(
        tablet ? "AppCircleReward-backgorundBiggerIpad.png" : "AppCircleReward-backgorundBigger.png");
    platform::Rect panelFrame = m_offeredItemsImageView->frame();
    panelFrame.size.height = platform::Image::sizeOf(panel).height;
    m_offeredItemsImageView->setFrame(panelFrame);
    m_offeredItemsImageView->setImage(panel);

    m_downloadAndBuyTextView->setText(platform::localized("Download and get:"));
    m_downloadAndBuyTextView->setTextAlignment(platform::TextAlignment::Center);
    m_downloadAndBuyTextView->setFrame(
        platform::Rect(panelFrame.minX(), panelFrame.minY(), panelFrame.width(), tablet ? 100 : 50));

    // Items are spread evenly across the panel: a width of 300 with 3 items gives a step of
    // trunc(300 / 4) = 75, so their centres fall at 75, 150 and 225. With no items the loop does
    // not run.
    const double step = std::trunc(panelFrame.width() / double(items.size() + 1));
    double position = 0;
    for (const auto& item : items) {
        position += step;
        std::shared_ptr<platform::Image> picture = platform::Image::named(item->image());
        platform::Size size = platform::Image::sizeOf(picture);
        auto itemView = std::make_shared<platform::ImageView>(picture);
        itemView->setFrame(
            platform::Rect(position - std::trunc(size.width / 2), tablet ? 80 : 43, size.width, size.height));
        m_offeredItemsImageView->addSubview(itemView);

        std::shared_ptr<platform::Image> amount = numbers.getImageForNumberWithPlusPrefix(item->amount());
        platform::Size amountSize = platform::Image::sizeOf(amount);
        platform::Rect at = itemView->frame();
        auto amountView = std::make_shared<platform::ImageView>(amount);
        // The amount image is centred under its item, 2 points below the item's bottom edge.
        amountView->setFrame(platform::Rect(std::trunc(at.minX() + (at.width() - amountSize.width) * 0.5),
            std::trunc(at.minY() + at.height() + 2), amountSize.width, amountSize.height));
        m_offeredItemsImageView->addSubview(amountView);
    }
    // Pack mode shows its goods on the panel and leaves the single-reward view empty.
    m_offeredItem->setImage(nullptr);
}

void AppCircleOfferView::layOutOffer()
{
    BubblePickerNumbers numbers;
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    std::shared_ptr<PurchasePack> reward;
    // The reward pack is named by the "rewardtype" cookie; without cookies, packs or that key
    // there is no reward, and the amount shown is 0.
    if (packs && m_flurryOfferCookies) {
        auto type = m_flurryOfferCookies->find("rewardtype");
        if (type != m_flurryOfferCookies->end())
            reward = packs->getPackWithId(type->second);
    }
    std::optional<std::string> itemId = reward ? reward->getAnyItemName() : std::nullopt;
    int32_t amount = reward && itemId ? reward->getItemAmount(*itemId) : 0;
    std::shared_ptr<platform::Image> picture = packs && itemId ? packs->getItemImageFromId(*itemId) : nullptr;

    platform::Rect itemFrame = m_offeredItem->frame();
    platform::Size size = platform::Image::sizeOf(picture);
    // The item moves 15 points right and down from its zone and takes its picture's size.
    itemFrame = platform::Rect(itemFrame.minX() + 15, itemFrame.minY() + 15, size.width, size.height);
    m_offeredItem->setFrame(itemFrame);
    m_offeredItem->setImage(picture);

    std::shared_ptr<platform::Image> amountImage = numbers.getImageForNumberWithPlusPrefix(amount);
    platform::Size amountSize = platform::Image::sizeOf(amountImage);
    auto amountView = std::make_shared<platform::ImageView>(amountImage);
    // The amount sits just left of the item, its top 10 points above the item's vertical middle.
    // It is added to the root view and not kept in a member.
    amountView->setFrame(platform::Rect(itemFrame.minX() - amountSize.width,
        itemFrame.minY() + itemFrame.height() * 0.5 - 10, amountSize.width, amountSize.height));
    view()->addSubview(amountView);

    m_downloadAndBuyTextView->setText(platform::localized("Download and launch the app to get:"));
    if (m_offeredItemCard)
        m_offeredItemCard->setHidden(false);
}

// ---- Showing the offer

void AppCircleOfferView::displayCurrentOffer()
{
    m_offerLblTitle->setText(m_flurryOffer ? platform::HtmlEntities::unescape(m_flurryOffer->appName()) : "");
    m_offerIcon->setImage(m_flurryOffer ? m_flurryOffer->appIcon() : nullptr);
    std::shared_ptr<platform::View> ad = m_flurryOffer ? m_flurryOffer->getTapJoyAd() : nullptr;
    if (ad) {
        // Only offers with an ad make this screen the ad delegate, and openAd then routes ad taps
        // to touchInstall.
        platform::OfferWallClient::shared().setAdUIDelegate(this);
        // The ad is placed and added only the first time; later offers with an ad keep the view
        // already shown.
        if (!m_adView) {
            platform::Rect icon = m_offerIcon->frame();
            platform::Size size = ad->frame().size;
            // Centred across the screen and on the icon's row, using at least 50 for the row's
            // height. With a width of 320, an ad of 320 by 50 and an icon at y 50 with height 57,
            // the ad lands at x 0 and y 50 + trunc(7 / 2) = 53.
            ad->setFrame(platform::Rect(std::trunc((view()->bounds().width() - size.width) * 0.5),
                icon.minY() + std::trunc((std::max(icon.height(), 50.0) - size.height) * 0.5), size.width,
                size.height));
            view()->addSubview(ad);
            m_adView = ad;
        }
    }
    // The ad takes the place of the title and icon, and it is hidden again for offers that have
    // none.
    m_offerLblTitle->setHidden(ad != nullptr);
    m_offerIcon->setHidden(ad != nullptr);
    if (m_adView)
        m_adView->setHidden(ad == nullptr);
    m_btnRefresh->setHidden(!canBeRefreshed());
    m_spinRefresh->setHidden(true);
}

void AppCircleOfferView::displayCurrentPackOffer()
{
    const auto& offers = m_purchasePack ? m_purchasePack->offersArray()
                                        : std::vector<std::shared_ptr<AppCircleOffer>>{};
    // The screen opens in pack mode only for a pack with offers; an emptied list shows nothing.
    m_flurryOffer = m_purchasePackOfferIndex >= 0 && size_t(m_purchasePackOfferIndex) < offers.size()
        ? offers[size_t(m_purchasePackOfferIndex)]
        : nullptr;
    displayCurrentOffer();
}

bool AppCircleOfferView::canBeRefreshed() const
{
    // Checked first: an offer-wall offer can refresh even in pack mode.
    if (m_flurryOffer && m_flurryOffer->isTapJoyOffer())
        return true;
    return m_purchasePack && m_purchasePack->hasOffers();
}

void AppCircleOfferView::stopAnimatingOfferRefresh()
{
    m_spinRefresh->stopAnimating();
    m_spinRefresh->setHidden(true);
    // Runs after displayCurrentOffer has updated m_flurryOffer, so the button's visibility
    // reflects the new offer.
    m_btnRefresh->setHidden(!canBeRefreshed());
}

// ---- Actions

void AppCircleOfferView::touchRefresh()
{
    if (m_closed)
        return;
    // The new offer arrives later through the load notifications. Without a character status
    // nothing is requested, and the spinner keeps turning until a notification arrives.
    if (m_flurryOffer && m_flurryOffer->isTapJoyOffer()) {
        m_spinRefresh->setHidden(false);
        m_spinRefresh->startAnimating();
        m_btnRefresh->setHidden(true);
        if (m_characterStatus)
            m_characterStatus->tapJoyOffers()->getNewTapJoyOffer();
        return;
    }
    if (m_purchasePack && m_purchasePack->hasOffers()) {
        // Wraps around: with 3 offers, index 2 steps to 0.
        m_purchasePackOfferIndex = int32_t(
            (m_purchasePackOfferIndex + 1) % int32_t(m_purchasePack->offersArray().size()));
        displayCurrentPackOffer();
    }
}

void AppCircleOfferView::tapJoyOfferLoadSuccess(const std::shared_ptr<AppCircleOffer>& offer)
{
    // Only a refresh this screen started is answered; loads started elsewhere leave the shown
    // offer unchanged.
    if (!isSpinning(m_spinRefresh.get()))
        return;
    m_flurryOffer = offer;
    displayCurrentOffer();
    stopAnimatingOfferRefresh();
}

void AppCircleOfferView::tapJoyOfferLoadFailed()
{
    if (isSpinning(m_spinRefresh.get()))
        stopAnimatingOfferRefresh();
}

void AppCircleOfferView::touchInstall()
{
    if (m_closed || !m_flurryOffer)
        return;
    // Apps-grid offers in pack mode skip the offer sources; without a pack they fall through to
    // the source routing below.
    if (m_purchasePack && m_flurryOffer->isAppsGridOffer()) {
        // Kept before the store page opens, whether or not it then does.
        AppsGridOffers::sharedOffers()->addPendingOffer(m_purchasePack->packId(), m_flurryOffer->appId(),
            m_purchasePack->price());
        m_flurryOffer->openDownloadURL();
        return;
    }
    if (!m_characterStatus)
        return;
    // Offer-wall offers go to the offer-wall source and every other offer to the offer service;
    // either source receives the cookies, or an empty set when none were given.
    OfferSource* source = m_flurryOffer->isTapJoyOffer()
        ? static_cast<OfferSource*>(m_characterStatus->tapJoyOffers().get())
        : static_cast<OfferSource*>(m_characterStatus->appCircleOffers().get());
    source->openOfferUrl(*m_flurryOffer, m_flurryOfferCookies.value_or(OfferSource::Cookies{}));
}

void AppCircleOfferView::touchClose()
{
    if (m_closed)
        return;
    // The presenter lets go of the screen from closeAppCircleView.
    std::shared_ptr<platform::ViewController> self = shared_from_this();
    // Set before dismissal, so actions and taps that arrive afterwards return early.
    m_closed = true;
    if (m_flurryOffer && m_flurryOffer->getTapJoyAd()) {
        platform::OfferWallClient& client = platform::OfferWallClient::shared();
        client.setAdUIDelegate(nullptr);
        // The ad delegate is cleared before the display ad is refreshed, so nothing from the
        // refreshed ad reaches a screen that is going away.
        client.refreshDisplayAd();
    }
    m_spinRefresh->stopAnimating();
    if (platform::ViewController* presenter = presentingViewController())
        presenter->dismissModalViewControllerAnimated(true);
    if (m_delegate)
        m_delegate->closeAppCircleView();
}

void AppCircleOfferView::setRoundedView(platform::View& view, double diameter)
{
    platform::Point center = view.center();
    // The frame keeps its centre and becomes a square: a centre of (100, 100) with diameter 40
    // gives (80, 80, 40, 40) and a corner radius of 20.
    view.setFrame(platform::Rect(center.x - diameter / 2, center.y - diameter / 2, diameter, diameter));
    view.layer().setCornerRadius(diameter / 2);
}
