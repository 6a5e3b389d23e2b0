// The dog's status on the manual clock with its random draws given: crediting packs, the daily pack,
// using tubes, the rewards bubble's gate, and the status file (read back, saved at once or after a
// delay, corrupt).
#include "Classes/Store/TavStatus.h"
#include "Classes/Store/RewardsViewVisibility.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Services/AnalyticsClient.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"
#include "Support/DeepPropertyList.h"
#include "Support/EventLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using platform::Clock;
using platform::RunLoop;
using Counts = std::array<int32_t, 4>;

constexpr double kNow = 700000000.0;
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

Counts countsOf(const TavStatus& s) { return {s.tube1Count(), s.tube2Count(), s.tube3Count(), s.tube4Count()}; }
Counts pendingOf(const TavStatus& s)
{
    return {s.pendingRewardTubeCount(0), s.pendingRewardTubeCount(1), s.pendingRewardTubeCount(2),
        s.pendingRewardTubeCount(3)};
}

// A status file as an earlier run (or another writer) may have left it: exactly the keys given.
class StatusRecord : public platform::Archivable {
public:
    std::string className = "TavStatus";
    std::map<std::string, int32_t> ints;
    std::map<std::string, int64_t> wideInts;
    std::map<std::string, double> reals;
    // Stored as string objects, referred to from the status.
    std::map<std::string, std::string> texts;
    std::optional<double> lastRewardTime;

    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override
    {
        for (const auto& [key, value] : ints)
            coder.encodeInt32(value, key);
        for (const auto& [key, value] : wideInts)
            coder.encodeInt64(value, key);
        for (const auto& [key, value] : reals)
            coder.encodeDouble(value, key);
        for (const auto& [key, value] : texts)
            coder.encodeString(value, key);
        if (lastRewardTime)
            coder.encodeDouble(*lastRewardTime, "lastRewardTimeKey");
    }
    void initWithCoder(platform::KeyedDecoder&) override { }
};

// Records the bubbles it would show, with whether the free label would be on.
class RecordingStatus : public TavStatus {
public:
    using TavStatus::TavStatus;
    struct Bubble {
        std::vector<AppCircleReward> rewards;
        bool freeLabel;
        platform::View* view;
    };
    std::vector<Bubble> bubbles;
    void showRewardsBubble(const std::vector<AppCircleReward>& rewards, platform::View& view) override
    {
        bubbles.push_back({rewards, !pendingRewardsContainsPaidItem(), &view});
    }
};

class RewardsScreen : public platform::ViewController, public RewardsViewVisibility {
public:
    bool visible = true;
    bool isViewVisibleForRewards() const override { return visible; }
};

class TavStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::useManual(kNow);
        std::filesystem::remove(TavStatus::statusFilePath());
        std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
        installCatalog(std::nullopt);
        platform::Files::setBeforeRenameHook([this](const std::string& temp) {
            if (temp.find(TavStatus::kFileName) != std::string::npos)
                ++writes;
        });
    }
    void TearDown() override { RunLoop::main().runPending(); }

    static void installCatalog(const std::optional<platform::Value::Array>& overrides)
    {
        PurchasePacks::setSharedPurchasePacks(std::make_shared<TavPurchasePacks>(TavPurchasePacks::DeviceKind::Tablet,
            TavPurchasePacks::ProductPrefixes{}, overrides));
    }
    static std::string product(const char* suffix)
    {
        return std::string(TavPurchasePacks::kDefaultTabletPrefix) + "." + suffix;
    }

    // Hands out the given draws in order; a draw more than given fails the test.
    static TavStatus::RandomSource draws(std::vector<uint32_t> values)
    {
        auto queue = std::make_shared<std::deque<uint32_t>>(values.begin(), values.end());
        return [queue]() -> uint32_t {
            if (queue->empty()) {
                ADD_FAILURE() << "an unexpected random draw";
                return 0;
            }
            uint32_t v = queue->front();
            queue->pop_front();
            return v;
        };
    }

    static void writeRecord(const StatusRecord& record, const char* rootKey = TavStatus::kRootKey)
    {
        ASSERT_TRUE(platform::KeyedArchive::write(TavStatus::statusFilePath(), record, rootKey));
    }
    // The record's archive with `key` of the status set to any value in place, as a hand-edited file may hold it.
    static platform::Value::Data archiveWith(const StatusRecord& record, const std::string& key, platform::Value value)
    {
        platform::KeyedEncoder encoder;
        encoder.encodeObject(&record, TavStatus::kRootKey);
        platform::Value archive = encoder.archive();
        size_t status = size_t(archive["$top"][TavStatus::kRootKey]["CF$UID"].asInteger());
        archive.mutableDictionary()["$objects"].mutableArray().at(status).set(key, std::move(value));
        return *platform::PropertyList::serialize(archive, platform::PropertyList::Format::Binary);
    }
    static std::vector<LoggedEvent> rewardEvents()
    {
        std::vector<LoggedEvent> rewards;
        for (const LoggedEvent& e : readEventLog())
            if (e.event == "RewardStats")
                rewards.push_back(e);
        return rewards;
    }

    int writes = 0;
};

// Each pack adds its tubes to the counts and to what the next bubble shows; the unlimited pack fills the
// counts only. Only the free packs leave the paid mark alone. Every credit is saved at once; an unknown
// pack credits nothing and writes nothing.
TEST_F(TavStatusTest, CreditingPacks)
{
    struct Case {
        std::string packId;
        Counts counts;
        Counts pending;
        bool paid;
        int writes;
    } cases[] = {
        {product("refilltube2"), {0, 75, 0, 0}, {0, 75, 0, 0}, true, 1},
        {product("refillalltubes"), {75, 75, 75, 75}, {75, 75, 75, 75}, true, 1},
        {"tube3", {0, 0, 12, 0}, {0, 0, 12, 0}, true, 1},
        {"push", {3, 3, 3, 3}, {3, 3, 3, 3}, true, 1},
        {product("inifinity"), {999999, 999999, 999999, 999999}, {0, 0, 0, 0}, true, 1},
        {"daily", {0, 0, 0, 0}, {0, 0, 0, 0}, false, 1},
        {"firstInstallPack", {0, 0, 0, 0}, {0, 0, 0, 0}, false, 1},
        {"all", {0, 0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {"nonsense", {0, 0, 0, 0}, {0, 0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packId);
        std::filesystem::remove(TavStatus::statusFilePath());
        writes = 0;
        TavStatus status(draws({}));
        status.didPurchasePackWithId(c.packId);
        EXPECT_EQ(countsOf(status), c.counts);
        EXPECT_EQ(pendingOf(status), c.pending);
        EXPECT_EQ(status.pendingRewardsContainsPaidItem(), c.paid);
        EXPECT_EQ(writes, c.writes);
        if (c.writes) {
            EXPECT_EQ(countsOf(*TavStatus::loadStatus(draws({}))), c.counts);
        }
    }

    // A null pack (a lookup that found nothing) marks nothing either.
    TavStatus status(draws({}));
    status.didPurchasePack(nullptr);
    status.gotTapJoyPoints("tube9");
    EXPECT_FALSE(status.pendingRewardsContainsPaidItem());
    status.gotTapJoyPoints("tube1");
    EXPECT_EQ(countsOf(status), (Counts{12, 0, 0, 0}));

    // The first-install pack is whatever the configuration puts in it.
    installCatalog(
        platform::Json::parse(R"([{"id": "firstInstallPack", "items": [{"name": "tube4", "amount": "20"}]}])")
            ->asArray());
    TavStatus fresh(draws({}));
    fresh.awardFirstInstallPack();
    EXPECT_EQ(countsOf(fresh), (Counts{0, 0, 0, 20}));
    EXPECT_EQ(pendingOf(fresh), (Counts{0, 0, 0, 20}));
    EXPECT_FALSE(fresh.pendingRewardsContainsPaidItem());
    EXPECT_TRUE(rewardEvents().empty());
}

// The daily check of a saved status: more than 64800 s since the last one gives the daily pack (when
// nothing is pending) to two different tubes, moves the check to now and saves; exactly 64800 s changes
// and writes nothing.
TEST_F(TavStatusTest, DailyPackAtLoad)
{
    struct Case {
        const char* what;
        double age;
        int32_t pendingTube1;
        std::vector<uint32_t> draws;
        Counts counts;
        bool checked; // the check moved to now and the file was written
    } cases[] = {
        {"exactly 18 hours", 64800, 0, {}, {10, 10, 10, 10}, false},
        {"fresh enough", 100, 0, {}, {10, 10, 10, 10}, false},
        {"a second more", 64801, 0, {2, 2}, {10, 10, 11, 11}, true},
        {"same tube twice wraps", 64801, 0, {3, 7}, {11, 10, 10, 11}, true},
        {"two tubes", 90000, 0, {0, 1}, {11, 11, 10, 10}, true},
        {"high bits ignored", 1e7, 0, {0xFFFFFFF5u, 0x1}, {10, 11, 11, 10}, true},
        {"something pending", 64801, 4, {}, {10, 10, 10, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
        StatusRecord record;
        record.ints = {{"tube1count", 10}, {"tube2count", 10}, {"tube3count", 10}, {"tube4count", 10},
            {"tube1PendingCount", c.pendingTube1}};
        record.lastRewardTime = kNow - c.age;
        writeRecord(record);
        writes = 0;

        auto status = TavStatus::loadStatus(draws(c.draws));
        EXPECT_EQ(countsOf(*status), c.counts);
        EXPECT_EQ(status->lastRewardTime(), c.checked ? kNow : kNow - c.age);
        EXPECT_EQ(writes, c.checked ? 1 : 0);
        bool given = !c.draws.empty();
        if (given) {
            Counts pending{};
            for (int i = 0; i < 4; ++i)
                pending[i] = c.counts[i] - 10;
            EXPECT_EQ(pendingOf(*status), pending);
            EXPECT_FALSE(status->pendingRewardsContainsPaidItem());
        } else {
            EXPECT_EQ(pendingOf(*status), (Counts{c.pendingTube1, 0, 0, 0}));
        }
        EXPECT_EQ(rewardEvents().size(), given ? 1u : 0u);
        if (given) {
            EXPECT_EQ(rewardEvents()[0].args.at("reward"), "returning_user");
        }
        EXPECT_EQ(TavStatus::loadStatus(draws({}))->lastRewardTime(), status->lastRewardTime());
    }

    // A fresh install gets nothing at load: its last check is the moment it was made.
    std::filesystem::remove(TavStatus::statusFilePath());
    auto fresh = TavStatus::loadStatus(draws({}));
    EXPECT_EQ(countsOf(*fresh), (Counts{0, 0, 0, 0}));
    EXPECT_EQ(fresh->lastRewardTime(), kNow);
    EXPECT_FALSE(std::filesystem::exists(TavStatus::statusFilePath())) << "written with the first save only";
}

// The daily amount is the configuration's; a push pack credited before the first configuration reply
// stays pending beside the daily pack that follows it.
TEST_F(TavStatusTest, DailyPackAddsToWhatIsPending)
{
    installCatalog(
        platform::Json::parse(R"([{"id": "daily", "items": [{"name": "allItems", "amount": "2"}]}])")->asArray());
    TavStatus status(draws({1, 2}));
    status.didPurchasePackWithId("push");
    status.awardDailyPack();
    EXPECT_EQ(countsOf(status), (Counts{3, 5, 5, 3}));
    EXPECT_EQ(pendingOf(status), (Counts{3, 5, 5, 3}));
    EXPECT_TRUE(status.pendingRewardsContainsPaidItem()) << "the push pack is no free pack";
    EXPECT_EQ(status.getPendingRewards(),
        (std::vector<AppCircleReward>{{"tube1", 3}, {"tube2", 5}, {"tube3", 5}, {"tube4", 3}}));
}

// Amounts from the configuration are bounded and counts never wrap.
TEST_F(TavStatusTest, HugeAndNegativeAmounts)
{
    installCatalog(platform::Json::parse(R"([
        {"id": "push", "items": [{"name": "tube1", "amount": "99999999999"}, {"name": "tube2", "amount": "-50"},
                                 {"name": "tube3", "amount": "2147483647"}]}])")
                       ->asArray());
    StatusRecord record;
    record.ints = {{"tube1count", kInt32Max - 10}, {"tube2count", 5}, {"tube3count", -3},
        {"tube3PendingCount", kInt32Max}};
    record.lastRewardTime = kNow;
    writeRecord(record);
    auto status = TavStatus::loadStatus(draws({}));
    status->didPurchasePackWithId("push");
    EXPECT_EQ(countsOf(*status), (Counts{kInt32Max, 5, 999999, 0})) << "the saved -3 reads as 0";
    EXPECT_EQ(pendingOf(*status), (Counts{999999, 0, kInt32Max, 0}));
    status->didPurchasePackWithId(product("inifinity"));
    status->didPurchasePackWithId(product("inifinity"));
    EXPECT_EQ(countsOf(*status), (Counts{kInt32Max, 2 * 999999 + 5, 3 * 999999, 2 * 999999}));
}

// Saved counts below 0 (which the lab would show as a bare sign) read as 0, and are saved as 0 from then on;
// the smallest and largest 32-bit counts are still counts.
TEST_F(TavStatusTest, NegativeSavedCountsReadAsZero)
{
    StatusRecord record;
    record.ints = {{"tube1count", -5}, {"tube2count", std::numeric_limits<int32_t>::min()}, {"tube3count", 7},
        {"tube4count", kInt32Max}, {"tube1PendingCount", -1}, {"tube2PendingCount", 3},
        {"tube4PendingCount", std::numeric_limits<int32_t>::min()}};
    record.reals = {{"tube3PendingCount", -0.5}};
    record.lastRewardTime = kNow;
    writeRecord(record);
    auto status = TavStatus::loadStatus(draws({}));
    EXPECT_EQ(countsOf(*status), (Counts{0, 0, 7, kInt32Max}));
    EXPECT_EQ(pendingOf(*status), (Counts{0, 3, 0, 0}));
    status->saveNewStatusNow();
    EXPECT_EQ(countsOf(*TavStatus::loadStatus(draws({}))), (Counts{0, 0, 7, kInt32Max}));
    EXPECT_TRUE(std::filesystem::exists(TavStatus::statusFilePath()));
    EXPECT_FALSE(std::filesystem::exists(TavStatus::statusFilePath() + ".unreadable-20230308T202640Z"));
}

// Using a tube takes one unit unless it is unlimited; there is no lower bound, and other indices do nothing.
TEST_F(TavStatusTest, UsingTubes)
{
    struct Case {
        int32_t before;
        int32_t after;
    } cases[] = {{5, 4}, {1, 0}, {0, -1}, {999998, 999997}, {999999, 999999}, {1000000, 1000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        StatusRecord record;
        record.ints = {{"tube3count", c.before}};
        record.lastRewardTime = kNow;
        writeRecord(record);
        auto status = TavStatus::loadStatus(draws({}));
        writes = 0;
        status->didUseTube(2);
        status->didUseTube(4);
        status->didUseTube(-1);
        EXPECT_EQ(countsOf(*status), (Counts{0, 0, c.after, 0}));
        EXPECT_EQ(writes, 0) << "using tubes does not save";
    }
}

// Everything the file keeps reads back the same after a restart, under its own key; a file of an older
// run without the paid mark still loads.
TEST_F(TavStatusTest, SavedStatusReadsBackAfterARestart)
{
    {
        TavStatus status(draws({}));
        status.didPurchasePackWithId(product("refilltube4"));
        status.didPurchasePackWithId("tube1");
        status.didUseTube(3);
        status.setDidGiveInitialReward(true);
        status.setAppCircleInstallTimestampKeys({"700000000.125", "699999000.500"});
        status.setTapJoyLastPendingReward("tube2");
        status.setTavMode(TavStatus::kModeTelephone);
        status.setCanShowRewardsBubble(true);
        Clock::advance(3600);
        status.saveNewStatusNow();
    }
    auto back = TavStatus::loadStatus(draws({}));
    EXPECT_EQ(countsOf(*back), (Counts{12, 0, 0, 74}));
    EXPECT_EQ(pendingOf(*back), (Counts{12, 0, 0, 75}));
    EXPECT_EQ(back->lastRewardTime(), kNow);
    EXPECT_TRUE(back->didGiveInitialReward());
    EXPECT_TRUE(back->pendingRewardsContainsPaidItem());
    EXPECT_EQ(back->appCircleInstallTimestampKeys(), (std::set<std::string>{"700000000.125", "699999000.500"}));
    EXPECT_EQ(back->tapJoyLastPendingReward(), std::optional<std::string>("tube2"));
    EXPECT_EQ(back->tavMode(), TavStatus::kModeReading) << "the mode is not saved";
    EXPECT_FALSE(back->canShowRewardsBubble()) << "nor is the bubble gate";

    struct KeyReader : StatusRecord {
        std::function<void(platform::KeyedDecoder&)> read;
        void initWithCoder(platform::KeyedDecoder& coder) override { read(coder); }
    } reader;
    reader.read = [](platform::KeyedDecoder& coder) {
        EXPECT_EQ(coder.decodeInt32("tube1count"), 12);
        EXPECT_EQ(coder.decodeInt32("tube4count"), 74);
        EXPECT_EQ(coder.decodeInt32("tube1PendingCount"), 12);
        EXPECT_EQ(coder.decodeInt32("tube4PendingCount"), 75);
        EXPECT_EQ(coder.decodeDouble("lastRewardTimeKey"), kNow);
        EXPECT_TRUE(coder.decodeBool("rInit"));
        EXPECT_TRUE(coder.decodeBool("rPaid"));
        EXPECT_EQ(coder.decodeString("tjrwrd"), std::optional<std::string>("tube2"));
        EXPECT_EQ(coder.decodeStringSet("appCircleInstalls")->size(), 2u);
    };
    ASSERT_TRUE(
        platform::KeyedArchive::decoder(TavStatus::statusFilePath())->decodeObjectInto("characterStatus", reader));

    StatusRecord older;
    older.ints = {{"tube2count", 7}, {"tube2PendingCount", 7}};
    older.lastRewardTime = kNow;
    writeRecord(older);
    auto old = TavStatus::loadStatus(draws({}));
    EXPECT_EQ(countsOf(*old), (Counts{0, 7, 0, 0}));
    EXPECT_FALSE(old->pendingRewardsContainsPaidItem());
    EXPECT_FALSE(old->didGiveInitialReward());
    EXPECT_TRUE(old->appCircleInstallTimestampKeys().empty());
    EXPECT_FALSE(old->tapJoyLastPendingReward());
}

// Saved offer text that is no UTF-8 is dropped when read, so the next save writes a file that reads back.
TEST_F(TavStatusTest, TextThatIsNoUtf8IsDropped)
{
    TavStatus status(draws({}));
    status.didPurchasePackWithId("tube1");
    status.setTapJoyLastPendingReward("tubeX");
    status.setAppCircleInstallTimestampKeys({"700000000.12Y", "699999000.500"});
    auto bytes = *platform::KeyedArchive::archivedData(status, TavStatus::kRootKey);
    for (const std::string marker : {"tubeX", "700000000.12Y"}) {
        auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
        ASSERT_NE(at, bytes.end()) << marker;
        *(at + marker.size() - 1) = 0xD1; // a lead byte with nothing after it
    }
    ASSERT_TRUE(platform::Files::writeAtomically(TavStatus::statusFilePath(), bytes));

    auto read = TavStatus::loadStatus(draws({}));
    EXPECT_EQ(read->tube1Count(), 12);
    EXPECT_FALSE(read->tapJoyLastPendingReward());
    EXPECT_EQ(read->appCircleInstallTimestampKeys(), (std::set<std::string>{"699999000.500"}));
    read->saveNewStatusNow();
    auto again = TavStatus::loadStatus(draws({}));
    EXPECT_EQ(again->tube1Count(), 12);
    EXPECT_EQ(again->appCircleInstallTimestampKeys(), (std::set<std::string>{"699999000.500"}));
}

// A status file that cannot be used gives a fresh status (no daily pack: its check is now). The first save
// moves whatever stood there aside, named after the time of the move, and then writes the new status.
TEST_F(TavStatusTest, UnusableFileGivesAFreshStatusAndIsKeptAside)
{
    namespace fs = std::filesystem;
    StatusRecord good;
    good.ints = {{"tube1count", 77}, {"tube2count", 66}, {"tube3count", 55}, {"tube4count", 44}};
    good.lastRewardTime = kNow - 1e6;
    auto goodBytes = *platform::KeyedArchive::archivedData(good, TavStatus::kRootKey);

    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"empty", [](const std::string& p) { platform::Files::writeAtomically(p, std::string()); }},
        {"garbage",
            [](const std::string& p) { platform::Files::writeAtomically(p, std::string("bplist00\x11garbage", 16)); }},
        {"truncated",
            [&](const std::string& p) {
                platform::Files::writeAtomically(p, platform::Files::Bytes(goodBytes.begin(), goodBytes.end() - 20));
            }},
        {"another format",
            [](const std::string& p) { platform::Files::writeAtomically(p, std::string(R"({"tube1count": 40})")); }},
        {"a plain property list",
            [](const std::string& p) {
                platform::Value dict = platform::Value::dictionary();
                dict.set("characterStatus", platform::Value::dictionary());
                platform::Files::writeAtomically(p,
                    *platform::PropertyList::serialize(dict, platform::PropertyList::Format::Xml));
            }},
        {"too deep", [](const std::string& p) { platform::Files::writeAtomically(p, deepBinaryList(100000)); }},
        {"another class",
            [&](const std::string&) {
                StatusRecord other = good;
                other.className = "SharingSessionData";
                writeRecord(other);
            }},
        {"no status under the root key", [&](const std::string&) { writeRecord(good, "sharingDataKey"); }},
        // Counts that no 32-bit count can hold: damage, not a count of 0 to save over the file.
        {"a count past 32 bits",
            [&](const std::string&) {
                StatusRecord wide = good;
                wide.wideInts = {{"tube2count", int64_t(kInt32Max) + 1}};
                writeRecord(wide);
            }},
        {"a pending count below 32 bits",
            [&](const std::string&) {
                StatusRecord wide = good;
                wide.wideInts = {{"tube4PendingCount", int64_t(std::numeric_limits<int32_t>::min()) - 1}};
                writeRecord(wide);
            }},
        {"a count as a huge real",
            [&](const std::string&) {
                StatusRecord real = good;
                real.reals = {{"tube3count", 1e300}};
                writeRecord(real);
            }},
        {"a pending count that is NaN",
            [&](const std::string&) {
                StatusRecord real = good;
                real.reals = {{"tube2PendingCount", std::numeric_limits<double>::quiet_NaN()}};
                writeRecord(real);
            }},
        // An unsigned 64-bit count (the 16-byte form of a binary list) whose bits would read as -1.
        {"a count of 2^64-1",
            [&](const std::string& p) {
                constexpr int64_t kPlaceholder = 0x7EADBEEFCAFEF00D;
                StatusRecord wide = good;
                wide.wideInts = {{"tube1count", kPlaceholder}};
                std::vector<uint8_t> bytes = widenedInteger(*platform::KeyedArchive::archivedData(wide,
                                                                TavStatus::kRootKey),
                    kPlaceholder, 0, UINT64_MAX);
                ASSERT_FALSE(bytes.empty());
                platform::Files::writeAtomically(p, bytes);
            }},
        {"a count as a string object",
            [&](const std::string&) {
                StatusRecord text = good;
                text.ints.erase("tube4count");
                text.texts = {{"tube4count", "500"}};
                writeRecord(text);
            }},
        {"a count as text in place",
            [&](const std::string& p) { platform::Files::writeAtomically(p, archiveWith(good, "tube1count", "500")); }},
        {"a folder",
            [](const std::string& p) {
                fs::create_directory(p);
                platform::Files::writeAtomically(p + "/inside", std::string("kept"));
            }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    const std::string path = TavStatus::statusFilePath();
    const std::string aside = path + ".unreadable-20230308T202640Z";
    const std::string logPath = platform::Paths::logs() + "/tavrin.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path);
        fs::remove_all(aside);
        c.write(path);
        std::optional<platform::Files::Bytes> damaged = platform::Files::read(path);
        fs::file_type type = fs::symlink_status(path).type();

        size_t logged = platform::Files::readText(logPath).value_or("").size();
        auto status = TavStatus::loadStatus(draws({}));
        ASSERT_TRUE(status);
        EXPECT_EQ(countsOf(*status), (Counts{0, 0, 0, 0}));
        EXPECT_EQ(status->lastRewardTime(), kNow);
        EXPECT_EQ(fs::symlink_status(path).type(), type) << "nothing moves before a save";
        EXPECT_NE(platform::Files::readText(logPath).value_or("").find(path + " cannot be used", logged),
            std::string::npos);

        status->didPurchasePackWithId("tube1");
        EXPECT_EQ(countsOf(*TavStatus::loadStatus(draws({}))), (Counts{12, 0, 0, 0}));
        ASSERT_EQ(fs::symlink_status(aside).type(), type);
        if (damaged) {
            EXPECT_EQ(platform::Files::read(aside), damaged) << "the same bytes";
        }
        if (type == fs::file_type::directory) {
            EXPECT_EQ(platform::Files::readText(aside + "/inside"), "kept");
        }
    }
    fs::remove_all(path);
    fs::remove_all(aside);
}

// A burst of delayed saves writes once, 2.0 s after the last; a save at once takes the place of a
// delayed one, and a status that goes away takes its delayed save with it.
TEST_F(TavStatusTest, DelayedSavesCoalesce)
{
    auto status = std::make_unique<TavStatus>(draws({}));
    status->didPurchasePackWithId("tube1"); // 12 units, saved at once
    writes = 0;
    status->saveNewStatusWithDelay();
    RunLoop::main().runFor(1.0);
    status->didUseTube(0);
    status->saveNewStatusWithDelay();
    RunLoop::main().runFor(1.5);
    status->saveNewStatusWithDelay();
    RunLoop::main().runFor(1.99);
    EXPECT_EQ(writes, 0);
    RunLoop::main().runFor(0.02);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(TavStatus::loadStatus(draws({}))->tube1Count(), 11);
    RunLoop::main().runFor(10);
    EXPECT_EQ(writes, 1);

    status->saveNewStatusWithDelay();
    status->saveNewStatusNow();
    EXPECT_EQ(writes, 2);
    RunLoop::main().runFor(5);
    EXPECT_EQ(writes, 2);

    status->saveNewStatusWithDelay();
    status.reset();
    RunLoop::main().runFor(5);
    EXPECT_EQ(writes, 2);
}

// Pending rewards show only when bubbles are allowed over a screen that says its view is visible for
// them; then they are cleared and saved. Otherwise they wait for a later check.
TEST_F(TavStatusTest, PendingRewardsShowOnlyWhereAllowed)
{
    auto screen = std::make_shared<RewardsScreen>();
    auto plain = std::make_shared<platform::ViewController>();
    RecordingStatus status(draws({0, 1}));
    status.awardDailyPack();
    ASSERT_EQ(writes, 0);

    status.checkForPendingRewardsToShowInViewController(screen.get());
    EXPECT_TRUE(status.bubbles.empty()) << "bubbles not allowed yet";
    status.setCanShowRewardsBubble(true);
    status.checkForPendingRewardsToShowInViewController(screen.get());
    EXPECT_TRUE(status.bubbles.empty()) << "view not loaded";
    screen->view();
    plain->view();
    screen->visible = false;
    status.checkForPendingRewardsToShowInViewController(screen.get());
    status.checkForPendingRewardsToShowInViewController(plain.get());
    status.checkForPendingRewardsToShowInViewController(nullptr);
    EXPECT_TRUE(status.bubbles.empty()) << "not visible for rewards";
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(pendingOf(status), (Counts{1, 1, 0, 0}));

    screen->visible = true;
    status.checkForPendingRewardsToShowInViewController(screen.get());
    ASSERT_EQ(status.bubbles.size(), 1u);
    EXPECT_EQ(status.bubbles[0].rewards, (std::vector<AppCircleReward>{{"tube1", 1}, {"tube2", 1}}));
    EXPECT_TRUE(status.bubbles[0].freeLabel) << "only the free daily pack";
    EXPECT_EQ(status.bubbles[0].view, screen->view().get());
    EXPECT_EQ(pendingOf(status), (Counts{0, 0, 0, 0}));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(pendingOf(*TavStatus::loadStatus(draws({}))), (Counts{0, 0, 0, 0}));

    status.checkForPendingRewardsToShowInViewController(screen.get());
    EXPECT_EQ(status.bubbles.size(), 1u) << "nothing pending, no bubble";

    // A paid pack takes the free label away until the bubble has shown it.
    status.didPurchasePackWithId("firstInstallPack");
    status.didPurchasePackWithId(product("refilltube3"));
    status.checkForPendingRewardsToShowInViewController(screen.get());
    ASSERT_EQ(status.bubbles.size(), 2u);
    EXPECT_FALSE(status.bubbles[1].freeLabel);
    EXPECT_FALSE(status.pendingRewardsContainsPaidItem());

    // The unlimited pack fills the tubes but leaves nothing to show.
    status.didPurchasePackWithId(product("inifinity"));
    status.checkForPendingRewardsToShowInViewController(screen.get());
    EXPECT_EQ(status.bubbles.size(), 2u);
}

} // namespace
