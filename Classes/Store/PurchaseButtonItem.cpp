/*
 * Two constructors for the two kinds of item: one keeps a bundle image path, the other an app's
 * icon, and each leaves the other field empty.
 */
#include "Classes/Store/PurchaseButtonItem.h"

#include "Platform/UI/Image.h"

PurchaseButtonItem::PurchaseButtonItem(int32_t amount, std::string imagePath, int32_t itemType)
    : m_image(std::move(imagePath))
    , m_amount(amount)
    , m_type(itemType)
{
}

PurchaseButtonItem::PurchaseButtonItem(std::shared_ptr<platform::Image> appImage, int32_t amount, int32_t itemType)
    : m_amount(amount)
    , m_appImage(std::move(appImage))
    , m_type(itemType)
{
}
