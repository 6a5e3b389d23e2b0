// The character status file reader on any bytes: a fresh or a decoded status, never a crash, and what it
// gives reads back the same once saved. Run on seeds/status_file.

#include "Classes/Store/TavPurchasePacks.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/KeyedArchive.h"

#include "FuzzHome.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void setUp()
{
    // Saves go to a home of the fuzzer's own; the clock stands still, the draws are fixed.
    useFuzzHome("status-fuzz");
    platform::Clock::useManual(700000000.0);
    PurchasePacks::setSharedPurchasePacks(
        std::make_shared<TavPurchasePacks>(TavPurchasePacks::DeviceKind::Phone, TavPurchasePacks::ProductPrefixes{}));
}

uint32_t fixedDraw() { return 0x9e3779b9u; }

bool sameSaved(const TavStatus& a, const TavStatus& b)
{
    for (int i = 0; i < TavStatus::kTubeCount; ++i) {
        if (a.tubeCount(i) != b.tubeCount(i) || a.pendingRewardTubeCount(i) != b.pendingRewardTubeCount(i))
            return false;
    }
    return a.lastRewardTime() == b.lastRewardTime() && a.didGiveInitialReward() == b.didGiveInitialReward()
        && a.pendingRewardsContainsPaidItem() == b.pendingRewardsContainsPaidItem()
        && a.appCircleInstallTimestampKeys() == b.appCircleInstallTimestampKeys()
        && a.tapJoyLastPendingReward() == b.tapJoyLastPendingReward();
}

std::shared_ptr<TavStatus> savedAndReadBack(const TavStatus& status)
{
    auto saved = platform::KeyedArchive::archivedData(status, TavStatus::kRootKey);
    if (!saved)
        std::abort();
    return TavStatus::statusFromData(*saved, "saved fuzz status", &fixedDraw);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setUp(), true);
    (void)ready;
    platform::Value::Data bytes(data, data + size);
    std::shared_ptr<TavStatus> status = TavStatus::statusFromData(bytes, "fuzz input", &fixedDraw);
    if (!status || !std::isfinite(status->lastRewardTime()))
        std::abort();
    std::shared_ptr<TavStatus> back = savedAndReadBack(*status);
    if (!back || !sameSaved(*status, *back))
        std::abort();
    return 0;
}
