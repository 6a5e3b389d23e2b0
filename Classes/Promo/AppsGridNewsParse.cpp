// The configuration reply: its settings and the sorted grid entries.
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridNews.h"

#include "Classes/Engine/JSONArrayExt.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

using platform::Value;

// A number, or the leading number of a text ("7", " -3x" -> -3); 0 otherwise. Whole numbers only, cut
// towards zero and kept inside 32 bits.
int32_t integerValue(const Value& value)
{
    // Texts go through strtoll, so " -3x" gives -3, and "1e5" gives 1 because parsing stops at
    // 'e'. Reals are cut towards zero: 7.9 gives 7 and -7.9 gives -7. Texts too large even for a
    // long long set ERANGE and go straight to the matching 32-bit limit.
    double number = 0;
    if (value.isNumber()) {
        number = value.isInteger() ? double(value.asInteger()) : value.asReal();
    } else if (value.isString()) {
        const std::string& text = value.asString();
        errno = 0;
        long long parsed = std::strtoll(text.c_str(), nullptr, 10);
        number = errno == ERANGE ? (parsed < 0 ? double(INT32_MIN) : double(INT32_MAX)) : double(parsed);
    }
    // A NaN or infinite real yields 0 instead of reaching the clamp.
    if (!std::isfinite(number))
        return 0;
    // The clamp runs before the conversion, so "99999999999" becomes INT32_MAX instead of an
    // out-of-range conversion.
    return int32_t(std::clamp(std::trunc(number), double(INT32_MIN), double(INT32_MAX)));
}

// A number, or the leading number of a text ("0.99"); 0 otherwise.
float floatValue(const Value& value)
{
    double number = 0;
    if (value.isNumber())
        number = value.isInteger() ? double(value.asInteger()) : value.asReal();
    else if (value.isString())
        number = std::strtod(value.asString().c_str(), nullptr);
    // A text such as "nan" or "inf" parses to a non-finite value and yields 0.
    return std::isfinite(number) ? float(number) : 0.0f;
}

bool isOne(const Value& dict, const char* key)
{
    // Only the exact text "1" counts; "0", "true" and an absent key all give false.
    std::optional<std::string> text = JSONArrayExt::getStringFromJSONDict(dict, key);
    return text && *text == "1";
}

std::shared_ptr<AppsGridItem> itemFrom(const Value& element, const std::optional<std::string>& ownScheme)
{
    // An element without friendId is dropped completely.
    std::optional<std::string> appId = JSONArrayExt::getStringFromJSONDict(element, "friendId");
    if (!appId)
        return nullptr;
    auto item = std::make_shared<AppsGridItem>(*appId);
    item->setPositionInGrid(integerValue(element["position"]));
    item->setTitle(JSONArrayExt::getStringFromJSONDict(element, "title"));
    item->setDescription(JSONArrayExt::getStringFromJSONDict(element, "description"));
    item->setAppStoreURL(JSONArrayExt::getStringFromJSONDict(element, "storeUrl"));
    if (std::optional<std::string> icon = JSONArrayExt::getStringFromJSONDict(element, "iconUrl"))
        item->setIconURL(*icon);
    item->setAppGridButtonUrl(JSONArrayExt::getStringFromJSONDict(element, "gridButtonUrl"));
    item->setPrice(floatValue(element["price"]));
    item->setWasAppInstalledOnDevice(isOne(element, "ia"));
    item->setIsAppHidden(isOne(element, "hidden"));
    item->setIsApp2for1Disabled(isOne(element, "2f1d"));
    // The own app's entry is pinned to kOwnPosition with the gift icon on, whatever its "position"
    // field says.
    if (ownScheme && *appId == *ownScheme) {
        item->setPositionInGrid(AppsGridItem::kOwnPosition);
        item->setGiftIconEnabled(true);
    }
    return item;
}

} // namespace

// Unreadable or non-object text leaves an empty list rather than no list, so getGridItems does not
// read the file again on every call. All other settings keep their earlier values.
bool AppsGridNews::updateAppsGridWithJSONStr(const std::string& text)
{
    std::optional<Value> parsed = platform::Json::parse(text);
    if (!parsed || !parsed->isDictionary()) {
        platform::log("AppsGridNews: the grid data is not a JSON object; the grid is empty");
        m_appsGridItems.emplace();
        return false;
    }
    applyConfiguration(*parsed);
    return true;
}

// Every setting is rewritten on each call: an absent key becomes nullopt, or "0" for the three
// links. firstInstall is the exception and keeps its earlier value when its key is absent.
void AppsGridNews::applyConfiguration(const Value& config)
{
    std::vector<std::shared_ptr<AppsGridItem>> items;
    if (std::optional<Value::Array> friends = JSONArrayExt::getArrayFromJSONDict(config, "friendsList")) {
        std::optional<std::string> ownScheme = AppsGridItem::getAppURLScheme();
        for (const Value& element : *friends)
            if (element.isDictionary())
                if (std::shared_ptr<AppsGridItem> item = itemFrom(element, ownScheme))
                    items.push_back(std::move(item));
    }

    // An absent key gives no list, while an array without any strings gives an empty list, so
    // callers can tell the two apart.
    m_adProvidersList.reset();
    if (std::optional<Value::Array> providers = JSONArrayExt::getArrayFromJSONDict(config, "adProviderPriority")) {
        m_adProvidersList.emplace();
        for (const Value& provider : *providers)
            if (provider.isString())
                m_adProvidersList->push_back(provider.asString());
    }
    // "offersProvider" is read by the server's older clients only: both offer walls stay off.
    m_tapJoyEnabled = false;
    m_appCircleEnabled = false;
    m_myWanIp = JSONArrayExt::getStringFromJSONDict(config, "ip");
    m_fbLikeLink = JSONArrayExt::getStringFromJSONDict(config, "fbl").value_or("0");
    m_aboutFBLink = JSONArrayExt::getStringFromJSONDict(config, "aboutFBUrl").value_or("0");
    m_aboutTWLink = JSONArrayExt::getStringFromJSONDict(config, "aboutTWUrl").value_or("0");
    m_appStoreGiftUrl = JSONArrayExt::getStringFromJSONDict(config, "giftUrl");
    m_pushNotificationsURL = JSONArrayExt::getStringFromJSONDict(config, "pnp");
    m_promoText = JSONArrayExt::getStringFromJSONDict(config, "promoText");
    m_promoHTML = JSONArrayExt::getStringFromJSONDict(config, "promoRichText");
    m_purchasePacksJSON = JSONArrayExt::getArrayFromJSONDict(config, "iapuPacks");
    if (std::optional<std::string> first = JSONArrayExt::getStringFromJSONDict(config, "firstInstall"))
        m_firstInstall = *first == "true";
    m_newsletterSubscribeBody = JSONArrayExt::getStringFromJSONDict(config, "news_body");
    m_newsletterSubscribeSubject = JSONArrayExt::getStringFromJSONDict(config, "news_subject");
    std::optional<std::string> subscribed = JSONArrayExt::getStringFromJSONDict(config, "subscribed");
    // Only "true" is kept; any other value, or none, clears the code.
    m_newsletterSubscriptionCode = subscribed && *subscribed == "true" ? std::optional<std::string>("true")
                                                                       : std::nullopt;
    m_newsletterSubscribeEmail = JSONArrayExt::getStringFromJSONDict(config, "subscriptionEmail");

    // The sort is stable, so entries with equal positions keep the order the server sent them in.
    std::stable_sort(items.begin(), items.end(),
        [](const auto& a, const auto& b) { return a->comparePositions(*b) < 0; });
    m_appsGridItems = std::move(items);
}

void AppsGridNews::updateAppsGridFromFile()
{
    std::optional<std::string> text = platform::Files::readText(dataFilePath());
    // A missing or empty file leaves the list unset, so the next getGridItems call tries the file
    // again.
    if (!text || text->empty())
        return;
    updateAppsGridWithJSONStr(*text);
}

const std::vector<std::shared_ptr<AppsGridItem>>* AppsGridNews::getGridItems()
{
    if (!m_appsGridItems)
        updateAppsGridFromFile();
    // Null only when no data has been parsed yet; after an invalid reply this is an empty vector.
    return m_appsGridItems ? &*m_appsGridItems : nullptr;
}
