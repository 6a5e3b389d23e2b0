/*
 * Holds one pack's items as an ordered map from item id to amount, together with its price, type,
 * subtype and install offers. It also parses the configuration's pack array into such packs.
 * Parsing is forgiving: elements that are not objects or that lack a string id are skipped. Prices
 * and amounts are read by hand-written decimal readers that accept a leading number and ignore
 * whatever follows. Amounts are clamped to 0..kMaxItemAmount before addItem stores them.
 */
#include "Classes/Store/PurchasePack.h"

#include "Classes/Engine/JSONArrayExt.h"
#include "Platform/Foundation/Log.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr const char* kIdKey = "id";
constexpr const char* kPriceKey = "price";
constexpr const char* kItemsKey = "items";
constexpr const char* kItemNameKey = "name";
constexpr const char* kItemAmountKey = "amount";

// Returns the index of the first non-blank character, or text.size() when every character is
// blank; both number readers start here.
size_t skipBlanks(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

// Advances i past ASCII digits; getting i back unchanged tells the caller that no digit is there.
size_t skipDigits(const std::string& text, size_t i)
{
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

} // namespace

PurchasePack::PurchasePack(std::string packId, int32_t packType, int32_t packSubType)
    : m_packId(std::move(packId))
    , m_packType(packType)
    , m_packSubType(packSubType)
{
}

std::shared_ptr<PurchasePack> PurchasePack::packWithId(std::string packId)
{
    return std::make_shared<PurchasePack>(std::move(packId));
}

std::shared_ptr<PurchasePack> PurchasePack::packWithId(std::string packId, int32_t packType, int32_t packSubType)
{
    return std::make_shared<PurchasePack>(std::move(packId), packType, packSubType);
}

std::optional<std::string> PurchasePack::getAnyItemName() const
{
    if (m_items.empty())
        return std::nullopt;
    return m_items.begin()->first;
}

int32_t PurchasePack::getItemAmount(const std::string& itemId) const
{
    auto it = m_items.find(itemId);
    return it == m_items.end() ? 0 : it->second;
}

// operator[] inserts or overwrites, so a repeated item id keeps the last amount given.
void PurchasePack::addItem(const std::string& itemId, int32_t amount) { m_items[itemId] = amount; }

// Items of other that this pack lacks stay as they are; ids present in both take this pack's
// amount.
void PurchasePack::addAllItemsToPack(PurchasePack& other) const
{
    for (const auto& [itemId, amount] : m_items)
        other.addItem(itemId, amount);
}

std::optional<int32_t> PurchasePack::integerValue(const std::string& text)
{
    size_t i = skipBlanks(text);
    bool negative = false;
    // The sign is consumed, but digits must follow it, so "-" alone or "+x" gives none.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    size_t end = skipDigits(text, i);
    if (end == i)
        return std::nullopt;
    int64_t value = 0;
    for (; i < end; ++i) {
        value = value * 10 + (text[i] - '0');
        // Accumulating in 64 bits and stopping once past 2^31 keeps value from overflowing however
        // many digits follow; the clamp below then saturates the result.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            break; // saturates below
    }
    // Example: "-2147483648" gives value 2147483648, which is not above -INT32_MIN, so it becomes
    // INT32_MIN exactly. "99999999999" stops early and returns INT32_MAX.
    if (negative)
        return value > -int64_t(std::numeric_limits<int32_t>::min()) ? std::numeric_limits<int32_t>::min()
                                                                     : int32_t(-value);
    return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(value);
}

std::optional<float> PurchasePack::floatValue(const std::string& text)
{
    // Only plain decimals: "inf", "nan" and hexadecimal forms are no price.
    size_t start = skipBlanks(text);
    size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t intEnd = skipDigits(text, i);
    size_t end = intEnd;
    // A number needs a digit before or after the point, so ".5" and "5." are read but "." is not.
    bool digits = intEnd > i;
    if (end < text.size() && text[end] == '.') {
        size_t fracEnd = skipDigits(text, end + 1);
        digits = digits || fracEnd > end + 1;
        end = fracEnd;
    }
    if (!digits)
        return std::nullopt;
    // The exponent counts only when it has digits: in "1e" or "2e+" the reader stops before the e
    // and reads 1 or 2.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        size_t expEnd = skipDigits(text, e);
        if (expEnd > e)
            end = expEnd;
    }
    // Only the scanned part goes to strtof, so trailing text cannot change the result; for
    // example, " 12.5 USD" reads 12.5.
    std::string number = text.substr(start, end - start);
    float value = std::strtof(number.c_str(), nullptr);
    // An exponent too large for a float, such as "1e99", overflows to infinity and is refused as
    // no price.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<PurchasePack::Packs> PurchasePack::getPacksFromJSONArray(const platform::Value::Array* array)
{
    if (!array)
        return std::nullopt;
    Packs packs;
    for (const platform::Value& element : *array) {
        if (!element.isDictionary())
            continue;
        std::optional<std::string> packId = JSONArrayExt::getStringFromJSONDict(element, kIdKey);
        if (!packId)
            continue;
        // The pack starts unpriced, with type and subtype 0; only the price and the items come
        // from the element.
        auto pack = packWithId(*packId);
        if (auto priceText = JSONArrayExt::getStringFromJSONDict(element, kPriceKey)) {
            if (auto price = floatValue(*priceText))
                pack->setPrice(*price);
        }
        if (auto items = JSONArrayExt::getArrayFromJSONDict(element, kItemsKey)) {
            for (const platform::Value& item : *items) {
                std::optional<std::string> name = JSONArrayExt::getStringFromJSONDict(item, kItemNameKey);
                if (!name)
                    continue;
                int32_t amount = 0;
                // A missing or unreadable amount counts as 0 and is still stored, so the item id
                // exists with amount 0.
                if (auto amountText = JSONArrayExt::getStringFromJSONDict(item, kItemAmountKey))
                    amount = integerValue(*amountText).value_or(0);
                if (amount < 0) {
                    platform::log("PurchasePack: pack \"%s\" item \"%s\" has the negative amount %d; refused",
                        packId->c_str(), name->c_str(), int(amount));
                    continue;
                }
                if (amount > kMaxItemAmount) {
                    platform::log("PurchasePack: pack \"%s\" item \"%s\" amount %d cut to %d", packId->c_str(),
                        name->c_str(), int(amount), int(kMaxItemAmount));
                    amount = kMaxItemAmount;
                }
                pack->addItem(*name, amount);
            }
        } else {
            // A configured pack takes no built-in contents either, so the store shows nothing for it.
            platform::log("PurchasePack: pack \"%s\" of the configuration has no \"items\"; it stays empty",
                packId->c_str());
        }
        // Assigning by id lets a later element with the same id replace an earlier one.
        packs[*packId] = std::move(pack);
    }
    return packs;
}
