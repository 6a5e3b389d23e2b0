#pragma once

#include "Platform/UI/Button.h"

#include <cstdint>
#include <memory>

namespace platform {
class ImageView;
}
class BubblePickerNumbers;

// A button that shows its count as a number-and-sign image centred above its top edge. A count that
// stands for "unlimited" shows nothing.
class ButtonWithAmount : public platform::Button {
public:
    // Above this, the count is unlimited.
    static constexpr int32_t kLargestShownAmount = 999988;

    ButtonWithAmount();

    void setAmount(int32_t amount);

    const std::shared_ptr<BubblePickerNumbers>& buttonNumbers() const { return m_buttonNumbers; }
    void setButtonNumbers(std::shared_ptr<BubblePickerNumbers> numbers) { m_buttonNumbers = std::move(numbers); }
    const std::shared_ptr<platform::ImageView>& imgAmount() const { return m_imgAmount; }
    void setImgAmount(std::shared_ptr<platform::ImageView> view) { m_imgAmount = std::move(view); }

private:
    std::shared_ptr<platform::ImageView> m_imgAmount;
    std::shared_ptr<BubblePickerNumbers> m_buttonNumbers;
};
