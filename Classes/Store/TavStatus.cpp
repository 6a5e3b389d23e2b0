/*
 * Keeps the dog's tube counts, the units credited since the last rewards bubble and the time of
 * the last daily check, and reads and writes them as a keyed archive in Documents. Loading decodes
 * the file through decodeStatus, whose initWithCoder checks every count before anything else and
 * ends with recalculateTimeUse, which may award the daily pack and save at once. Purchases, daily
 * packs and single rewards add the same amount to a tube and to its pending count, so the next
 * rewards bubble can show what arrived. Saves go through the main run loop keyed by this object,
 * which the destructor cancels.
 */
#include "Classes/Store/TavStatus.h"

#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Scenes/MimbletViewController.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/RewardAchivementBubble.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/SavedFiles.h"
#include "Platform/UI/Screen.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::array<const char*, TavStatus::kTubeCount> kCountKeys{"tube1count", "tube2count", "tube3count",
    "tube4count"};
constexpr std::array<const char*, TavStatus::kTubeCount> kPendingKeys{"tube1PendingCount", "tube2PendingCount",
    "tube3PendingCount", "tube4PendingCount"};
constexpr const char* kLastRewardTimeKey = "lastRewardTimeKey";
constexpr const char* kDelayedSaveSelector = "saveNewStatusWithDelay";

// Counts never wrap, whatever amounts arrive.
int32_t saturatingAdd(int32_t a, int32_t b)
{
    // Widened to 64 bits first so the sum itself cannot overflow; e.g. 2147483000 + 1000 =
    // 2147484000 is clamped to 2147483647.
    int64_t sum = int64_t(a) + int64_t(b);
    if (sum > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(sum);
}

// An empty function means no source was given: the draws then come from platform::random32.
TavStatus::RandomSource orDefault(TavStatus::RandomSource random)
{
    return random ? std::move(random) : TavStatus::RandomSource(&platform::random32);
}

} // namespace

TavStatus::TavStatus()
    : TavStatus(RandomSource{})
{
}

// The last daily check starts now, so a fresh status gets no daily pack until more than
// kDailyRewardInterval seconds have passed.
TavStatus::TavStatus(RandomSource random)
    : m_random(orDefault(std::move(random)))
    , m_lastRewardTime(platform::Clock::now())
{
}

// A delayed save holds a lambda capturing this; cancelling it here keeps it from running on a
// destroyed object.
TavStatus::~TavStatus() { platform::RunLoop::main().cancelAll(this); }

// ---- The file

std::string TavStatus::statusFilePath() { return platform::Paths::documentsPath(kFileName); }

std::shared_ptr<TavStatus> TavStatus::loadStatus(RandomSource random)
{
    std::string path = statusFilePath();
    // A file that holds no status is kept aside rather than saved over.
    if (std::shared_ptr<TavStatus> status = platform::SavedFiles::read(path,
            [&](const platform::Files::Bytes& bytes) { return decodeStatus(bytes, path, random); }))
        return status;
    // Reached when the read gave no status, for whatever reason; the fresh status reaches the file
    // only with its first save.
    return std::make_shared<TavStatus>(std::move(random));
}

std::shared_ptr<TavStatus> TavStatus::statusFromData(const platform::Value::Data& bytes, const std::string& source,
    RandomSource random)
{
    // Unlike loadStatus, no file is involved here, so a failure is only logged.
    if (std::shared_ptr<TavStatus> status = decodeStatus(bytes, source, random))
        return status;
    platform::log("TavStatus: no status in %s; starting afresh", source.c_str());
    return std::make_shared<TavStatus>(std::move(random));
}

std::shared_ptr<TavStatus> TavStatus::decodeStatus(const platform::Value::Data& bytes, const std::string& source,
    const RandomSource& random)
{
    std::optional<platform::KeyedDecoder> decoder = platform::KeyedArchive::decoder(bytes, source);
    if (!decoder)
        return nullptr;
    // The decoded status shares the caller's random source rather than the default.
    auto status = std::make_shared<TavStatus>(random);
    // m_undecodable is set by initWithCoder when a count is damaged; such a status is discarded,
    // so no half-read status is returned.
    return decoder->decodeObjectInto(kRootKey, *status) && !status->m_undecodable ? status : nullptr;
}

std::optional<int32_t> TavStatus::savedCount(platform::KeyedDecoder& coder, const char* key)
{
    // A missing key is a count of 0, not damage, so a file without pending keys still loads.
    if (!coder.containsValueForKey(key))
        return 0;
    // Read as a number of any width, so that a count past 32 bits is seen rather than read as 0; a count that
    // is no number at all (text, an object) is as much damage.
    std::optional<double> saved = coder.decodeNumber(key);
    if (!saved) {
        platform::log("TavStatus: \"%s\" holds no number; the status file is unusable", key);
        return std::nullopt;
    }
    double count = *saved;
    // Written so that NaN, which no comparison holds for, fails it too.
    if (!(count >= std::numeric_limits<int32_t>::min() && count <= std::numeric_limits<int32_t>::max())) {
        platform::log("TavStatus: \"%s\" = %g is no count; the status file is unusable", key, count);
        return std::nullopt;
    }
    // For example -2 reads as 0, while 5e9 fails the range check above and makes the whole file
    // unusable.
    if (count < 0) {
        platform::log("TavStatus: \"%s\" = %g is below 0; read as 0", key, count);
        return 0;
    }
    // The cast truncates toward zero: a saved 3.7 becomes 3.
    return static_cast<int32_t>(count);
}

bool TavStatus::saveStatus(const TavStatus& status)
{
    std::string path = statusFilePath();
    if (platform::KeyedArchive::write(path, status, kRootKey))
        return true;
    platform::log("TavStatus: cannot save %s; the status stays in memory", path.c_str());
    return false;
}

void TavStatus::encodeWithCoder(platform::KeyedEncoder& coder) const
{
    // Base fields first, then four counts, four pending counts and the time, under the same keys
    // initWithCoder reads.
    CharacterStatus::encodeWithCoder(coder);
    for (int i = 0; i < kTubeCount; ++i)
        coder.encodeInt32(m_tubeCounts[i], kCountKeys[i]);
    for (int i = 0; i < kTubeCount; ++i)
        coder.encodeInt32(m_pendingCounts[i], kPendingKeys[i]);
    coder.encodeDouble(m_lastRewardTime, kLastRewardTimeKey);
}

void TavStatus::initWithCoder(platform::KeyedDecoder& coder)
{
    // The counts first: a damaged file is dropped before the offer sources start their checks or the daily
    // check below saves over it.
    std::array<int32_t, kTubeCount> counts{}, pendings{};
    for (int i = 0; i < kTubeCount; ++i) {
        std::optional<int32_t> count = savedCount(coder, kCountKeys[i]);
        std::optional<int32_t> pending = savedCount(coder, kPendingKeys[i]);
        if (!count || !pending) {
            m_undecodable = true;
            // Returning before recalculateTimeUse keeps the daily check from saving over the
            // damaged file.
            return;
        }
        counts[i] = *count;
        pendings[i] = *pending;
    }
    // The base class is read only after all eight counts passed, and the members are assigned only
    // then, so a failed read leaves them untouched.
    CharacterStatus::initWithCoder(coder);
    m_tubeCounts = counts;
    m_pendingCounts = pendings;
    m_lastRewardTime = coder.decodeDouble(kLastRewardTimeKey);
    if (!std::isfinite(m_lastRewardTime)) {
        // No time at all would never be 18 hours ago: read it as a missing one.
        platform::log("TavStatus: the last daily check is no time; read as 0");
        m_lastRewardTime = 0;
    }
    recalculateTimeUse();
}

// ---- Tubes

int32_t TavStatus::tubeCount(int index) const { return isTube(index) ? m_tubeCounts[index] : 0; }

void TavStatus::didUseTube(int index)
{
    // Counts at or above kUnlimitedCount are left as they are, so an unlimited tube never runs
    // down.
    if (isTube(index) && m_tubeCounts[index] < kUnlimitedCount)
        m_tubeCounts[index] = saturatingAdd(m_tubeCounts[index], -1);
}

int32_t TavStatus::pendingRewardTubeCount(int index) const { return isTube(index) ? m_pendingCounts[index] : 0; }

void TavStatus::setPendingRewardTubeCount(int index, int32_t count)
{
    if (isTube(index))
        m_pendingCounts[index] = count;
}

void TavStatus::addPackItems(const PurchasePack& pack)
{
    for (int i = 0; i < kTubeCount; ++i) {
        // Each pack adds its own amount per tube to both the count and the pending count, so the
        // bubble shows it.
        int32_t amount = pack.getItemAmount(TavPurchasePacks::kTubeItemIds[i]);
        m_tubeCounts[i] = saturatingAdd(m_tubeCounts[i], amount);
        m_pendingCounts[i] = saturatingAdd(m_pendingCounts[i], amount);
    }
    if (pack.packType() == PurchasePacks::kPackTypeUnlimited) {
        // Unlimited goods fill every tube but show nothing in the next bubble.
        int32_t amount = pack.getItemAmount(PurchasePacks::kAllItemsId);
        // Only the counts grow here; the pending counts keep what the loop above gave them.
        for (int32_t& count : m_tubeCounts)
            count = saturatingAdd(count, amount);
    }
}

// ---- Rewards

void TavStatus::recalculateTimeUse()
{
    double now = platform::Clock::now();
    // Written as a negated comparison so that a NaN difference also returns without awarding.
    // Example: a last check of 0 read from a file is always far more than 64800 seconds ago, so
    // the check moves to now.
    if (!(now - m_lastRewardTime > kDailyRewardInterval))
        return;
    m_lastRewardTime = now;
    bool nothingPending = true;
    for (int32_t pending : m_pendingCounts)
        nothingPending = nothingPending && pending == 0;
    // A pack still waiting to be shown blocks the daily pack; the check time still moves and the
    // status is still saved.
    if (nothingPending)
        awardDailyPack();
    saveNewStatusNow();
}

void TavStatus::awardDailyPack()
{
    uint32_t r1 = m_random();
    uint32_t r2 = m_random();
    // The low two bits pick a tube 0 to 3. If both draws pick the same tube the second moves to
    // the next one, wrapping: r1 = 6 and r2 = 10 both give 2, so the second becomes 3.
    int first = int(r1 & 3);
    int second = int(r2 & 3);
    if (second == first)
        second = (second + 1) & 3;

    int32_t amount = 0;
    // With no shared packs or no daily pack the amount stays 0, and the two tubes get nothing.
    if (std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks()) {
        if (std::shared_ptr<PurchasePack> daily = packs->getPackWithId(PurchasePacks::kDailyPackId))
            amount = daily->getItemAmount(PurchasePacks::kAllItemsId);
    }
    giveRewardAtIndex(first, amount);
    giveRewardAtIndex(second, amount);
    QzAnalitics::logReward("returning_user");
}

void TavStatus::giveRewardAtIndex(int index, int32_t amount)
{
    // Out-of-range indexes, such as -1 or 7, all land on the last tube, so the arrays are never
    // indexed out of bounds.
    int tube = index >= 0 && index <= 2 ? index : 3;
    // Added to what is pending, so that a pack credited before (the push pack at launch) still shows.
    m_pendingCounts[tube] = saturatingAdd(m_pendingCounts[tube], amount);
    m_tubeCounts[tube] = saturatingAdd(m_tubeCounts[tube], amount);
}

std::vector<AppCircleReward> TavStatus::getPendingRewards() const
{
    std::vector<AppCircleReward> rewards;
    for (int i = 0; i < kTubeCount; ++i) {
        // Any nonzero pending count gives a reward, in tube order.
        if (m_pendingCounts[i] != 0)
            rewards.emplace_back(TavPurchasePacks::kTubeItemIds[i], m_pendingCounts[i]);
    }
    return rewards;
}

void TavStatus::clearPendingRewards()
{
    // The base class is cleared first, then all four pending counts drop to 0.
    CharacterStatus::clearPendingRewards();
    m_pendingCounts.fill(0);
}

platform::Rect TavStatus::rewardsBubbleFrame(bool tablet)
{
    // The tablet frame is the phone frame's size doubled, at its own position.
    return tablet ? platform::Rect(117, 372, 534, 280) : platform::Rect(36.5, 170, 267, 140);
}

void TavStatus::showRewardsBubble(const std::vector<AppCircleReward>& rewards, platform::View& view)
{
    // The main scene hears of the bubble's end whichever screen it shows over.
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    // Stays empty when there is no app delegate or view controller; the bubble is still shown.
    std::weak_ptr<platform::ViewController> parent;
    if (app && app->viewController())
        parent = app->viewController();
    auto bubble = std::make_shared<RewardAchivementBubble>(rewardsBubbleFrame(platform::Screen::main().isTablet()),
        parent);
    view.addSubview(bubble);
    bubble->setShowFreeLabel(!pendingRewardsContainsPaidItem());
    bubble->showRewards(rewards);
}

// ---- Saving

void TavStatus::saveNewStatusNow()
{
    // The pending delayed save would only write the same state again, so it is dropped.
    platform::RunLoop::main().cancelPrevious(this, kDelayedSaveSelector);
    saveStatus(*this);
}

void TavStatus::saveNewStatusWithDelay()
{
    platform::RunLoop& loop = platform::RunLoop::main();
    // Cancelling first means that only the last of several quick calls writes, kDelayedSaveDelay
    // seconds after it.
    loop.cancelPrevious(this, kDelayedSaveSelector);
    loop.performAfter(this, kDelayedSaveSelector, kDelayedSaveDelay, [this] { saveStatus(*this); });
}
