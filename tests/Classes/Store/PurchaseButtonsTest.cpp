// The store's buy buttons from the bundle's pictures on both kinds of screen: the button's own size, its price
// badge, and where the goods, their amounts, an install offer's icon and its plus sign land.
#include "Classes/Store/BubblePickerNumbers.h"
#include "Classes/Store/PurchaseButtonItem.h"
#include "Classes/Store/TavPurchaseButton.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"

#include "StoreDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Image;
using platform::Rect;

constexpr int32_t kUnlimitedTag = 201105059;

struct Selected : PurchaseButtonDelegate {
    std::vector<platform::Button*> buttons;
    void buttonSelected(platform::Button* button) override { buttons.push_back(button); }
};

class PurchaseButtonsTest : public StoreBundleTest {
protected:
    static bool tablet() { return platform::Screen::main().isTablet(); }
    static std::string tube(int n)
    {
        static const char* colours[] = {"yellow", "green", "cyan", "magenta"};
        return std::string(colours[n]) + (tablet() ? "Ipad.png" : ".png");
    }
    static std::shared_ptr<PurchaseButtonItem> tubeItem(int n, int32_t amount)
    {
        return std::make_shared<PurchaseButtonItem>(amount, tube(n), 4 + n);
    }
    static std::shared_ptr<PurchaseButtonItem> offerItem(std::shared_ptr<Image> icon)
    {
        return std::make_shared<PurchaseButtonItem>(std::move(icon), 1, PurchaseButtonItem::kItemTypeAppOffer);
    }
    // The views of the goods, after the badge and the price.
    static std::vector<std::shared_ptr<platform::ImageView>> goods(const PurchaseButton& button)
    {
        std::vector<std::shared_ptr<platform::ImageView>> views;
        for (size_t i = 2; i < button.subviews().size(); ++i)
            views.push_back(std::dynamic_pointer_cast<platform::ImageView>(button.subviews()[i]));
        return views;
    }
};

// The button is its picture's size wherever it was asked to be; the badge sticks out at its upper left with
// the price centred on it, and a touch-down tells the delegate.
TEST_F(PurchaseButtonsTest, TheButtonIsItsPictureWithThePriceOnABadgeAtItsUpperLeft)
{
    struct Case {
        const char* device;
        Rect frame, badge, price;
        double fontSize;
    };
    const Case cases[] = {
        {"tablet", {0, 0, 556, 258}, {-100, -20, 168, 96}, {-76, 8, 120, 40}, 36},
        {"phone", {0, 0, 278, 129}, {-40, 0, 84, 48}, {-28, 14, 60, 20}, 17},
        {"phone-retina", {0, 0, 278, 129}, {-40, 0, 84, 48}, {-28, 14, 60, 20}, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        use(c.device);
        Selected delegate;
        auto button = PurchaseButton::buttonWithFrame<TavPurchaseButton>(Rect(40, 300, 10, 10), {tubeItem(0, 75)},
            "0,99 €", 4, &delegate);
        EXPECT_EQ(button->frame(), c.frame);
        EXPECT_EQ(button->tag(), 4);
        EXPECT_EQ(button->currentImage(), Image::named(tablet() ? "buttonBuyIpad.png" : "buttonBuy.png"));
        EXPECT_EQ(button->badge()->frame(), c.badge);
        EXPECT_EQ(button->badge()->image(), Image::named(tablet() ? "badgeIpad.png" : "badge.png"));
        EXPECT_EQ(button->priceLabel()->frame(), c.price);
        EXPECT_EQ(button->priceLabel()->text(), "0,99 €");
        EXPECT_EQ(button->priceLabel()->font().pointSize(), c.fontSize);
        EXPECT_TRUE(button->priceLabel()->font().isBold());
        EXPECT_EQ(button->priceLabel()->textAlignment(), platform::TextAlignment::Center);

        button->sendActionsForControlEvent(platform::ControlEvent::TouchDown);
        EXPECT_EQ(delegate.buttons, std::vector<platform::Button*>{button.get()});
        button->setDelegate(nullptr);
        button->sendActionsForControlEvent(platform::ControlEvent::TouchDown);
        EXPECT_EQ(delegate.buttons.size(), 1u);
    }
}

// Each kind of pack across the button: pictures at x0, x0 + step, ... (the merged and the unlimited ones
// centred there), each amount under its picture, and an offer's icon after a plus sign in the gap.
TEST_F(PurchaseButtonsTest, TheGoodsOfEachKindOfPackAreLaidOutAcrossTheButton)
{
    auto icon = std::make_shared<Image>(57, 57, std::vector<uint8_t>(57 * 57 * 4, 200));
    enum class Pack { AllTubes, AllTubesWithOffer, OneTubeWithOffer, Unlimited };
    struct Expected {
        const char* image; // a bundle picture (without the device suffix), "+N" / "+N..." for an amount, "icon"
        double x, y; // the amount's position follows from its picture's
    };
    struct Case {
        const char* device;
        Pack pack;
        std::vector<Expected> views;
    };
    // Tablet: x0 = trunc(556 / (n + 1) - 13), step x0 + 6, top 60; phone: trunc(278 / (n + 1) - 6.5),
    // step x0 + 3, top 30. The icon (57 high) stands at half the button's height less its own, the
    // difference truncated first (so at 100.5 on a tablet).
    const Case cases[] = {
        {"tablet", Pack::AllTubes,
            {{"yellow", 98, 60}, {"+75", 0, 0}, {"green", 202, 60}, {"+75", 0, 0}, {"cyan", 306, 60}, {"+75", 0, 0},
                {"magenta", 410, 60}, {"+75", 0, 0}}},
        {"phone", Pack::AllTubes,
            {{"yellow", 49, 30}, {"+50", 0, 0}, {"green", 101, 30}, {"+50", 0, 0}, {"cyan", 153, 30}, {"+50", 0, 0},
                {"magenta", 205, 30}, {"+50", 0, 0}}},
        // Merged: the all-tubes picture (168 wide) centred on 172, the icon at 350, the plus sign (40) halfway
        // between 256 and 350.
        {"tablet", Pack::AllTubesWithOffer,
            {{"allTubes", 88, 60}, {"+300", 0, 0}, {"icon", 350, 100.5}, {"plus", 283, 109}}},
        {"phone", Pack::AllTubesWithOffer,
            {{"allTubes", 44, 30}, {"+200", 0, 0}, {"icon", 175, 36}, {"plus", 141, 54}}},
        {"tablet", Pack::OneTubeWithOffer,
            {{"yellow", 172, 60}, {"+75", 0, 0}, {"icon", 350, 100.5}, {"plus", 285, 109}}},
        {"tablet", Pack::Unlimited, {{"allTubes", 181, 60}, {"+999999...", 0, 0}}},
        {"phone", Pack::Unlimited, {{"allTubes", 90, 30}, {"+999999...", 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " pack " + std::to_string(int(c.pack)));
        use(c.device);
        const int32_t each = tablet() ? 75 : 50;
        PurchaseButton::Items items;
        int tag = 1;
        switch (c.pack) {
        case Pack::AllTubes:
        case Pack::AllTubesWithOffer:
            for (int n = 0; n < 4; ++n)
                items.push_back(tubeItem(n, each));
            if (c.pack == Pack::AllTubesWithOffer)
                items.push_back(offerItem(icon));
            break;
        case Pack::OneTubeWithOffer:
            items = {tubeItem(0, 75), offerItem(icon)};
            tag = 4;
            break;
        case Pack::Unlimited:
            items = {std::make_shared<PurchaseButtonItem>(999999, "", kUnlimitedTag)};
            tag = kUnlimitedTag;
            break;
        }
        auto button = PurchaseButton::buttonWithFrame<TavPurchaseButton>({}, items, "$1.99", tag, nullptr);
        auto views = goods(*button);
        ASSERT_EQ(views.size(), c.views.size());

        BubblePickerNumbers numbers;
        const std::string suffix = tablet() ? "Ipad.png" : ".png";
        Rect picture;
        for (size_t i = 0; i < views.size(); ++i) {
            const Expected& e = c.views[i];
            SCOPED_TRACE(e.image);
            ASSERT_TRUE(views[i]);
            Rect frame = views[i]->frame();
            std::string what = e.image;
            if (what[0] == '+') {
                bool dots = what.size() > 3 && what.substr(what.size() - 3) == "...";
                int32_t amount = std::stoi(what.substr(1));
                auto expected = dots ? numbers.getImageForNumberWithPlusPrefixAndDotDotDot(amount)
                                     : numbers.getImageForNumberWithPlusPrefix(amount);
                ASSERT_TRUE(views[i]->image());
                EXPECT_EQ(views[i]->image()->size(), expected->size());
                // Centred under its picture, a little to the left, its top just above the picture's bottom.
                double shift = tablet() ? -10 : -5;
                EXPECT_EQ(frame.minX(), std::trunc(picture.center().x - expected->size().width / 2 + shift));
                EXPECT_EQ(frame.minY(), std::trunc(picture.maxY() - 5));
                continue;
            }
            if (what == "icon") {
                EXPECT_EQ(views[i]->image(), icon);
                EXPECT_EQ(views[i]->layer().cornerRadius(), 10);
                EXPECT_EQ(views[i]->layer().borderWidth(), 2);
                EXPECT_TRUE(views[i]->clipsToBounds());
            } else {
                EXPECT_EQ(views[i]->image(), Image::named((what == "plus" ? std::string("plusSign") : what) + suffix));
            }
            EXPECT_EQ(frame.origin, (platform::Point{e.x, e.y}));
            EXPECT_EQ(frame.size, views[i]->image()->size());
            picture = frame;
        }
    }
}

} // namespace
