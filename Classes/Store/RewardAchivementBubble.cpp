/*
 * A tappable bubble that lays out one image button per reward, each with its "+amount" picture
 * below it, plus an optional "free" ribbon. It hides itself after kAutoHideDelay through the main
 * run loop, or when any part of it is tapped. While shown it is registered with the shared
 * RewardsBubbleManager. Closing cancels the timer, unregisters it, removes it from its superview
 * and tells the parent, if the parent is still alive and is a RewardsBubbleParent.
 */
#include "Classes/Store/RewardAchivementBubble.h"

#include "Classes/Store/BubblePickerNumbers.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/RewardsBubbleManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"

#include <algorithm>
#include <cmath>

namespace {

// Key of the auto-hide call; cancelAll(this) drops every pending call scheduled for this bubble.
constexpr const char* kAutoHideSelector = "closeRewardsBuble";

} // namespace

// The parent is held weakly, so a bubble outliving its screen neither keeps the screen alive nor
// notifies it.
RewardAchivementBubble::RewardAchivementBubble(const platform::Rect& frame,
    std::weak_ptr<platform::ViewController> parentDelegate)
    : m_parentDelegate(std::move(parentDelegate))
{
    setFrame(frame);
    setUserInteractionEnabled(true);
    setBackgroundImage(
        platform::Image::named(platform::Screen::main().isTablet() ? "bubbleBigIpad.png" : "bubbleBig.png"));
    addTarget(this, platform::ControlEvent::TouchDown, [this] { closeRewardsBuble(); });
}

// The pending auto-hide lambda captures this, so it must be cancelled before the bubble is
// destroyed.
RewardAchivementBubble::~RewardAchivementBubble() { cancelAutoHide(); }

void RewardAchivementBubble::showRewards(const std::vector<AppCircleReward>& rewards)
{
    const bool tablet = platform::Screen::main().isTablet();
    const double width = tablet ? 534 : 267;
    BubblePickerNumbers numbers;
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    // Items are spread evenly: with 2 rewards on a phone, spacing = round(267/3) = 89, so item
    // centres fall at 89 and 178.
    const double spacing = std::round(width / double(rewards.size() + 1));
    for (size_t k = 1; k <= rewards.size(); ++k) {
        const AppCircleReward& reward = rewards[k - 1];
        std::shared_ptr<platform::Image> picture = packs ? packs->getItemImageFromId(reward.type()) : nullptr;
        platform::Size size = platform::Image::sizeOf(picture);
        auto item = std::make_shared<platform::Button>();
        item->setFrame(platform::Rect(spacing * double(k) - std::round(size.width / 2), tablet ? 80 : 40, size.width,
            size.height));
        item->setImage(picture);
        // The raw pointer keeps the button's own handler from holding a reference to the button.
        platform::Button* itemPointer = item.get();
        item->addTarget(this, platform::ControlEvent::TouchDown,
            [this, itemPointer] { closeRewardsBubleAndOpenBubble(itemPointer); });
        addSubview(item);

        std::shared_ptr<platform::Image> amount = numbers.getImageForNumberWithPlusPrefix(reward.amount());
        platform::Size amountSize = platform::Image::sizeOf(amount);
        platform::Rect itemFrame = item->frame();
        auto amountView = std::make_shared<platform::ImageView>(amount);
        // The amount is centred under its item, then shifted 5 points left (10 on a tablet).
        amountView->setFrame(platform::Rect(std::trunc(itemFrame.minX() + itemFrame.width() / 2 - amountSize.width / 2
                                                - (tablet ? 10 : 5)),
            std::trunc(itemFrame.minY() + itemFrame.height()), amountSize.width, amountSize.height));
        addSubview(amountView);
    }
    if (m_showFreeLabel) {
        std::shared_ptr<platform::Image> ribbon = platform::Image::named(tablet ? "freeIpad.png" : "free.png");
        platform::Size size = platform::Image::sizeOf(ribbon);
        auto ribbonView = std::make_shared<platform::ImageView>(ribbon);
        // 133.5 and 267 are half of the phone and tablet widths, so the ribbon is centred.
        ribbonView->setFrame(
            platform::Rect((tablet ? 267 : 133.5) - size.width / 2, tablet ? 20 : 10, size.width, size.height));
        ribbonView->setUserInteractionEnabled(false);
        addSubview(ribbonView);
    }
    resumeAutoHide();
    // shared_from_this needs the bubble to be owned by a shared_ptr when showRewards runs.
    RewardsBubbleManager::sharedManager().addRewardsBubble(
        std::static_pointer_cast<RewardAchivementBubble>(shared_from_this()));
}

void RewardAchivementBubble::closeRewardsBuble()
{
    // The manager and the screen may hold the last references: the bubble lives until the call ends.
    std::shared_ptr<platform::View> self = shared_from_this();
    cancelAutoHide();
    RewardsBubbleManager::sharedManager().removeRewardsBubble(this);
    removeFromSuperview();
    if (std::shared_ptr<platform::ViewController> parent = m_parentDelegate.lock())
        if (auto* told = dynamic_cast<RewardsBubbleParent*>(parent.get()))
            told->didHideRewardsBubble();
}

void RewardAchivementBubble::closeRewardsBubleAndOpenBubble(platform::Button*) { closeRewardsBuble(); }

void RewardAchivementBubble::resumeAutoHide()
{
    platform::RunLoop& loop = platform::RunLoop::main();
    // Cancelling first makes repeated calls restart the delay instead of stacking timers.
    loop.cancelAll(this);
    loop.performAfter(this, kAutoHideSelector, kAutoHideDelay, [this] { closeRewardsBuble(); });
}

void RewardAchivementBubble::cancelAutoHide() { platform::RunLoop::main().cancelAll(this); }
