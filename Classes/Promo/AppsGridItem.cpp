/*
 * Implements one grid entry's behaviour on top of the platform application and bundle. It opens or
 * probes the device address built from the id. It builds the store gift address by cutting the id
 * out of the store address and filling the shared gift format from AppsGridNews. It also prepares
 * icon data: it rewrites the icon address for retina and rescales large images. The static bundle
 * lookups read the main bundle's info dictionary on every call, so nothing is cached between
 * entries.
 */
#include "Classes/Promo/AppsGridItem.h"

#include "Classes/Engine/QzUtils.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/TextCase.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Image.h"

#include <cmath>

namespace {

bool openURL(const std::string& url)
{
    // With no shared application, every open and every install check reports false instead of
    // dereferencing null.
    platform::Application* application = platform::Application::shared();
    return application && application->openURL(url);
}

} // namespace

AppsGridItem::AppsGridItem(std::string appId)
    : m_appId(std::move(appId))
    , m_appDeviceURL(m_appId + "://")
{
}

std::optional<std::string> AppsGridItem::getAppURLScheme()
{
    platform::Value types = platform::Bundle::main().infoDictionary()["CFBundleURLTypes"];
    // A missing, non-array or empty address-type list yields none, and only the first address type
    // is ever searched.
    if (!types.isArray() || types.asArray().empty())
        return std::nullopt;
    platform::Value schemes = types.asArray().front()["CFBundleURLSchemes"];
    if (!schemes.isArray())
        return std::nullopt;
    for (const platform::Value& scheme : schemes.asArray())
        if (scheme.isString() && scheme.asString().rfind("qz", 0) == 0)
            return scheme.asString();
    return std::nullopt;
}

std::string AppsGridItem::getAppVersion()
{
    return platform::Bundle::main().objectForInfoDictionaryKey("CFBundleVersion");
}

bool AppsGridItem::isAppInstalled() const
{
    platform::Application* application = platform::Application::shared();
    return application && application->canOpenURL(m_appDeviceURL);
}

bool AppsGridItem::openAppDeviceUrl() const { return openURL(m_appDeviceURL); }

bool AppsGridItem::openAppStoreUrl() const { return m_appStoreURL && openURL(*m_appStoreURL); }

std::optional<std::string> AppsGridItem::appStoreGiftUrl() const
{
    const std::optional<std::string>& format = AppsGridNews::sharedAppsGridNews()->appStoreGiftUrl();
    if (!format || !m_appStoreURL)
        return std::nullopt;
    // The search runs on a lowered copy so "ID=" or "Id=" also match, but the id itself is cut
    // from the original address so its case is kept.
    std::string lower = platform::lowered(*m_appStoreURL);
    size_t at = lower.find("id=");
    if (at == std::string::npos)
        return std::nullopt;
    // For an address ending "app?id=123&mt=8" this takes "123&mt=8", which the next step trims to
    // "123".
    std::string id = m_appStoreURL->substr(at + 3);
    if (size_t amp = id.find('&'); amp != std::string::npos)
        id.resize(amp);
    return AppsGridNews::fillPlaceholder(*format, id);
}

bool AppsGridItem::openAppStoreGiftUrl() const
{
    std::optional<std::string> url = appStoreGiftUrl();
    return url && openURL(*url);
}

bool AppsGridItem::isThisAppItem() const
{
    std::optional<std::string> own = getAppURLScheme();
    // Whole device addresses are compared, so the own entry is the one whose id equals this app's
    // scheme.
    return own && m_appDeviceURL == *own + "://";
}

std::string AppsGridItem::getLongAppTitle() const
{
    if (m_description && !m_description->empty())
        return *m_description;
    return m_title.value_or("");
}

// A price within 0.00001 of zero counts as free, so both 0.0 and -0.0 count.
bool AppsGridItem::isFreeApp() const { return std::fabs(m_price) < 0.00001f; }

int AppsGridItem::comparePositions(const AppsGridItem& other) const
{
    if (m_positionInGrid < other.m_positionInGrid)
        return -1;
    return m_positionInGrid > other.m_positionInGrid ? 1 : 0;
}

void AppsGridItem::setIconURL(const std::string& url) { m_iconURL = AppsGridNews::getRetinaImageUrl(url, true); }

void AppsGridItem::setIconImage(std::shared_ptr<platform::Image> image)
{
    // An image larger than 100 points either way on a retina display is rebuilt from the same
    // pixels at scale 2, halving its points per side: 114 pixels at scale 1 become 57 points.
    if (image && QzUtils::isRetinaDisplay()) {
        platform::Size size = image->size();
        if (size.width > 100 || size.height > 100)
            image = std::make_shared<platform::Image>(image->pixelWidth(), image->pixelHeight(), image->pixels(), 2.0);
    }
    m_iconImage = std::move(image);
}

// A price of zero keeps the gift icon; the view then shows it as mail, since the app is free.
void AppsGridItem::setGiftIconEnabled(bool enabled) { m_giftIconEnabled = enabled && m_price >= 0; }
