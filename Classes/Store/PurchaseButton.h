#pragma once

#include "Platform/UI/Button.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ImageView;
class Label;
}
class PurchaseButtonItem;

// Told when one of the store's buttons is touched (the buy buttons and the screen's exit button).
class PurchaseButtonDelegate {
public:
    virtual ~PurchaseButtonDelegate() = default;
    virtual void buttonSelected(platform::Button* button) = 0;
};

// One offer of the store: the buy picture, a badge with the price sticking out at its upper left, and the
// goods the offer gives drawn on it (by the subclasses). The button takes the size of its picture; whoever
// shows it places it. A touch-down tells the delegate, which is not owned: it clears itself before it goes.
class PurchaseButton : public platform::Button {
public:
    using Items = std::vector<std::shared_ptr<PurchaseButtonItem>>;

    // Item type of the all-tubes picture that stands for four tube items.
    static constexpr int32_t kItemTypeMergedTubes = 7473829;

    // Builds a button of this class or a subclass: picture, badge, price, then the goods.
    template <typename T = PurchaseButton>
    static std::shared_ptr<T> buttonWithFrame(const platform::Rect& frame, const Items& items, const std::string& price,
        int tag, PurchaseButtonDelegate* delegate)
    {
        auto button = std::make_shared<T>();
        button->initWithFrame(frame, items, price, tag, delegate);
        return button;
    }

    PurchaseButton();
    ~PurchaseButton() override;

    PurchaseButtonDelegate* delegate() const { return m_delegate; }
    void setDelegate(PurchaseButtonDelegate* delegate) { m_delegate = delegate; }
    const std::shared_ptr<platform::ImageView>& badge() const { return m_badge; }
    const std::shared_ptr<platform::Label>& priceLabel() const { return m_priceLabel; }

    // Lays out the goods on the button; this class shows none.
    virtual void presentItems(const Items& items);

    // Tablet or phone, as the screen in use is.
    static bool isTablet();

protected:
    void initWithFrame(const platform::Rect& frame, const Items& items, const std::string& price, int tag,
        PurchaseButtonDelegate* delegate);

private:
    PurchaseButtonDelegate* m_delegate = nullptr;
    std::shared_ptr<platform::ImageView> m_badge;
    std::shared_ptr<platform::Label> m_priceLabel;
};
