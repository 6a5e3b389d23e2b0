#pragma once

#include "Classes/Store/CharacterStatus.h"

#include <cstdint>

// The product's character status. It also carries the scene's character mode, which only the product
// scene writes and which is never saved: 0 reading the newspaper, 1 normal, 2 on the phone.
class TavStatus : public CharacterStatus {
public:
    static constexpr int32_t kModeReading = 0;
    static constexpr int32_t kModeNormal = 1;
    static constexpr int32_t kModeTelephone = 2;

    // A fresh status: reading the newspaper.
    TavStatus();
    ~TavStatus() override;

    int32_t tavMode() const { return m_tavMode; }
    void setTavMode(int32_t mode) { m_tavMode = mode; }

private:
    int32_t m_tavMode = kModeReading;
};
