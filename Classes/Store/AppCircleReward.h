#pragma once

#include <cstdint>
#include <string>

// One pending reward a rewards bubble shows: an item id and how much of it arrived.
class AppCircleReward {
public:
    AppCircleReward(std::string rewardType, int32_t amount)
        : m_type(std::move(rewardType))
        , m_amount(amount)
    {
    }

    const std::string& type() const { return m_type; }
    void setType(std::string type) { m_type = std::move(type); }
    int32_t amount() const { return m_amount; }
    void setAmount(int32_t amount) { m_amount = amount; }

    bool operator==(const AppCircleReward&) const = default;

private:
    std::string m_type;
    int32_t m_amount = 0;
};
