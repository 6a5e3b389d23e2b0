#pragma once

#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppCircleOffer;

// One entry of the pack catalogue: what a store product, an offer reward or a free pack gives (amounts by
// item id), its type and subtype, the price the configuration names, and the install offers that may be taken
// in place of buying it.
class PurchasePack {
public:
    using Packs = std::map<std::string, std::shared_ptr<PurchasePack>>;
    using Items = std::map<std::string, int32_t>;

    // The price of a pack the configuration did not price.
    static constexpr float kPriceUnset = -1.0f;
    // Amounts from outside never exceed this (a tube count of this much is already unlimited).
    static constexpr int32_t kMaxItemAmount = 999999;

    // A pack with no items and no price (initWithPackId:).
    explicit PurchasePack(std::string packId, int32_t packType = 0, int32_t packSubType = 0);
    static std::shared_ptr<PurchasePack> packWithId(std::string packId);
    static std::shared_ptr<PurchasePack> packWithId(std::string packId, int32_t packType, int32_t packSubType);

    // The packs of the configuration's pack array, by id: every element that is an object with a string "id";
    // its "price" and each item's "amount" are decimal strings. A price that is missing or no number stays
    // unset; a negative amount is refused, a larger one than kMaxItemAmount is cut to it. None for none.
    static std::optional<Packs> getPacksFromJSONArray(const platform::Value::Array* array);
    static std::optional<Packs> getPacksFromJSONArray(const std::optional<platform::Value::Array>& array)
    {
        return getPacksFromJSONArray(array ? &*array : nullptr);
    }

    size_t getItemsCount() const { return m_items.size(); }
    // The first item id in key order; none when the pack is empty.
    std::optional<std::string> getAnyItemName() const;
    // 0 when the pack has no such item.
    int32_t getItemAmount(const std::string& itemId) const;
    // Sets or replaces the amount.
    void addItem(const std::string& itemId, int32_t amount);
    const Items& items() const { return m_items; }
    // Copies each of this pack's items into `other`, replacing its amounts there.
    void addAllItemsToPack(PurchasePack& other) const;

    bool hasOffers() const { return !m_offersArray.empty(); }
    const std::vector<std::shared_ptr<AppCircleOffer>>& offersArray() const { return m_offersArray; }
    void setOffersArray(std::vector<std::shared_ptr<AppCircleOffer>> offers) { m_offersArray = std::move(offers); }

    const std::string& packId() const { return m_packId; }
    void setPackId(std::string packId) { m_packId = std::move(packId); }
    int32_t packType() const { return m_packType; }
    void setPackType(int32_t type) { m_packType = type; }
    int32_t packSubType() const { return m_packSubType; }
    void setPackSubType(int32_t subType) { m_packSubType = subType; }
    float price() const { return m_price; }
    void setPrice(float price) { m_price = price; }

    // The reading of a decimal text the configuration uses: leading blanks, a sign, digits (an integer
    // stops at the first other character; a price may have a fraction and an exponent). None when no
    // number starts the text. An integer too large for 32 bits saturates.
    static std::optional<int32_t> integerValue(const std::string& text);
    static std::optional<float> floatValue(const std::string& text);

private:
    Items m_items;
    float m_price = kPriceUnset;
    std::string m_packId;
    int32_t m_packType = 0;
    int32_t m_packSubType = 0;
    std::vector<std::shared_ptr<AppCircleOffer>> m_offersArray;
};
