#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Image;
}

// One kind of goods a purchase button or the offer screen shows: a picture from the bundle with an amount,
// or the icon of an app to install.
class PurchaseButtonItem {
public:
    // Item types beside the tubes (4 to 7) and the unlimited goods (201105059).
    static constexpr int32_t kItemTypeAppOffer = 21102009;

    PurchaseButtonItem(int32_t amount, std::string imagePath, int32_t itemType);
    PurchaseButtonItem(std::shared_ptr<platform::Image> appImage, int32_t amount, int32_t itemType);

    const std::string& image() const { return m_image; }
    void setImage(std::string image) { m_image = std::move(image); }
    int32_t amount() const { return m_amount; }
    const std::shared_ptr<platform::Image>& appImage() const { return m_appImage; }
    void setAppImage(std::shared_ptr<platform::Image> image) { m_appImage = std::move(image); }
    int32_t type() const { return m_type; }

private:
    std::string m_image;
    int32_t m_amount = 0;
    std::shared_ptr<platform::Image> m_appImage;
    int32_t m_type = 0;
};
