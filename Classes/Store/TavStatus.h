#pragma once

#include "Classes/Store/CharacterStatus.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The dog's status: units left in the four lab tubes, the units credited since the last rewards bubble,
// and the time of the last daily check, kept in Documents "characterStatus.plist" (a keyed archive). It
// also carries the scene's character mode, which only the product scene writes and which is never saved:
// 0 reading the newspaper, 1 normal, 2 on the phone.
class TavStatus : public CharacterStatus {
public:
    static constexpr int32_t kModeReading = 0;
    static constexpr int32_t kModeNormal = 1;
    static constexpr int32_t kModeTelephone = 2;

    static constexpr const char* kFileName = "characterStatus.plist";
    static constexpr const char* kRootKey = "characterStatus";
    static constexpr int kTubeCount = 4;
    // A tube holding this many units or more is unlimited: using it takes nothing.
    static constexpr int32_t kUnlimitedCount = 999999;
    // The daily pack comes when more than this many seconds have passed since the last daily check.
    static constexpr double kDailyRewardInterval = 64800;
    static constexpr double kDelayedSaveDelay = 2.0;

    // Draws the daily pack's tubes; platform::random32 unless a test gives its own.
    using RandomSource = std::function<uint32_t()>;

    // A fresh status: empty tubes, nothing pending, the last daily check now, reading the newspaper.
    TavStatus();
    explicit TavStatus(RandomSource random);
    ~TavStatus() override;

    // The status of Documents "characterStatus.plist", or a fresh one when the file is missing, is no
    // readable keyed archive, or holds no status (logged). A fresh status is written with the first save;
    // a file that could not be used is first moved aside (platform::SavedFiles).
    static std::shared_ptr<TavStatus> loadStatus(RandomSource random = {});
    // The same from the bytes of a status file; `source` names them in the log.
    static std::shared_ptr<TavStatus> statusFromData(const platform::Value::Data& bytes, const std::string& source,
        RandomSource random = {});
    // Writes the status atomically to Documents "characterStatus.plist"; a failed write is logged and
    // otherwise ignored.
    static bool saveStatus(const TavStatus& status);
    static std::string statusFilePath();

    // ---- Tubes (index 0 to 3 for tubes 1 to 4)
    int32_t tube1Count() const { return m_tubeCounts[0]; }
    int32_t tube2Count() const { return m_tubeCounts[1]; }
    int32_t tube3Count() const { return m_tubeCounts[2]; }
    int32_t tube4Count() const { return m_tubeCounts[3]; }
    // 0 for an index that names no tube.
    int32_t tubeCount(int index) const;
    // Takes one unit from a tube that is not unlimited; does not save.
    void didUseTube(int index);
    int32_t pendingRewardTubeCount(int index) const;
    void setPendingRewardTubeCount(int index, int32_t count);

    // Seconds since the reference date.
    double lastRewardTime() const { return m_lastRewardTime; }
    void setLastRewardTime(double time) { m_lastRewardTime = time; }

    int32_t tavMode() const { return m_tavMode; }
    void setTavMode(int32_t mode) { m_tavMode = mode; }

    // ---- Rewards
    // After more than 18 hours since the last daily check: the check moves to now, the daily pack comes
    // when nothing is pending, and the status is saved. Runs as the last step of reading a saved status.
    void recalculateTimeUse();
    // The daily pack's "allItems" amount to two different tubes, drawn at random; does not save.
    void awardDailyPack() override;
    // Index 0, 1, 2 name tubes 1, 2, 3; any other index names tube 4.
    void giveRewardAtIndex(int index, int32_t amount);
    // One reward per tube with units pending, in tube order.
    std::vector<AppCircleReward> getPendingRewards() const override;
    void clearPendingRewards() override;
    void showRewardsBubble(const std::vector<AppCircleReward>& rewards, platform::View& view) override;
    // Where the rewards bubble stands in the view it is shown in.
    static platform::Rect rewardsBubbleFrame(bool tablet);

    // ---- Saving
    // Cancels a delayed save and saves at once.
    void saveNewStatusNow() override;
    // Saves 2.0 s from now; each call cancels the one before, so a burst of changes is written once.
    void saveNewStatusWithDelay() override;

    std::string archiveClassName() const override { return "TavStatus"; }
    std::vector<std::string> archiveClassHierarchy() const override
    {
        return {"TavStatus", "CharacterStatus", "NSObject"};
    }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override;
    void initWithCoder(platform::KeyedDecoder& coder) override;

protected:
    void addPackItems(const PurchasePack& pack) override;

private:
    static bool isTube(int index) { return index >= 0 && index < kTubeCount; }
    // The status archived in the bytes; null when they hold none.
    static std::shared_ptr<TavStatus> decodeStatus(const platform::Value::Data& bytes, const std::string& source,
        const RandomSource& random);
    // A saved tube or pending count: a missing one or one below 0 reads as 0; none when it is no number or does
    // not fit 32 bits (a damaged file).
    static std::optional<int32_t> savedCount(platform::KeyedDecoder& coder, const char* key);

    RandomSource m_random;
    std::array<int32_t, kTubeCount> m_tubeCounts{};
    std::array<int32_t, kTubeCount> m_pendingCounts{};
    double m_lastRewardTime = 0;
    int32_t m_tavMode = kModeReading;
    // Set while decoding a file whose counts make no sense: the loader then treats the file as unusable.
    bool m_undecodable = false;
};
