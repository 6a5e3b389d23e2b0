// The rate dialog's bookkeeping in "properties.plist" on the manual clock: when it is due, what each
// answer writes, and the store's review page from the settings.
#include "Classes/Scenes/MimbletViewController.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/UI/Screen.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <utility>

namespace {

using platform::Clock;
using platform::Value;

class ShareRatingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::useManual();
        platform::Files::createFolder(platform::Paths::home() + "/Documents");
        screen = std::make_shared<ShareMainView>();
    }
    void TearDown() override { screen.reset(); }
    std::string path() const { return MimbletViewController::documentsPath("properties.plist"); }
    void store(std::optional<int64_t> count, std::optional<double> ago)
    {
        Value record = Value::dictionary();
        if (count)
            record.set("didUserRateApp", *count);
        if (ago)
            record.set("didUserRateAppDateAtDate", platform::Date{Clock::now() - *ago});
        ASSERT_TRUE(platform::PropertyList::write(path(), record));
    }
    Value stored() const
    {
        if (std::optional<Value> value = platform::PropertyList::read(path()))
            return std::move(*value);
        return Value();
    }

    TemporaryHome home{"share-rating-test"};
    std::shared_ptr<ShareMainView> screen;
};

// Due with no answer yet, a count of two or less whose date is 16 hours old, or no date; not due within 16
// hours of an answer, or after three.
TEST_F(ShareRatingTest, WhenTheDialogIsDue)
{
    EXPECT_FALSE(screen->hasUserRatedApplication()) << "no file";
    struct Row {
        std::optional<int64_t> count;
        std::optional<double> ago;
        bool due;
    };
    const Row rows[] = {
        {1, 3600, false},
        {2, 57599, false},
        {2, 57601, true},
        {1, std::nullopt, true},
        {std::nullopt, 10, true},
        {3, 1e7, false},
        {7, 1e7, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(
            std::to_string(row.count.value_or(-1)) + " answers, " + std::to_string(row.ago.value_or(-1)) + " s ago");
        store(row.count, row.ago);
        EXPECT_EQ(!screen->hasUserRatedApplication(), row.due);
    }
    std::ofstream(path()) << "not a property list";
    EXPECT_FALSE(screen->hasUserRatedApplication()) << "an unreadable file counts as never asked";
}

// "No Thanks" counts up and keeps the date, so the dialog rests 16 hours and stops after the third
// answer; "Rate It!" ends it at once.
TEST_F(ShareRatingTest, EachAnswerIsKept)
{
    screen->userWasAskedToRateApplication(false);
    EXPECT_EQ(stored()["didUserRateApp"].asInteger(), 1);
    EXPECT_DOUBLE_EQ(stored()["didUserRateAppDateAtDate"].asDate(), Clock::now());
    EXPECT_TRUE(screen->hasUserRatedApplication());
    Clock::advance(57601);
    EXPECT_FALSE(screen->hasUserRatedApplication());
    screen->userWasAskedToRateApplication(false);
    Clock::advance(57601);
    screen->userWasAskedToRateApplication(false);
    EXPECT_EQ(stored()["didUserRateApp"].asInteger(), 3);
    Clock::advance(1e7);
    EXPECT_TRUE(screen->hasUserRatedApplication()) << "never after three answers";

    ASSERT_TRUE(platform::Files::remove(path()));
    screen->userWasAskedToRateApplication(true);
    EXPECT_EQ(stored()["didUserRateApp"].asInteger(), 3);
    Clock::advance(1e7);
    EXPECT_TRUE(screen->hasUserRatedApplication());
}

// The review page opens in the browser: an https address (or the scheme the setting names) on the store
// host, with the id of the device kind; without the settings there is none.
TEST_F(ShareRatingTest, TheReviewPageComesFromTheSettings)
{
    const std::string file = platform::Paths::home() + "/settings.json";
    platform::Settings settings(file);
    EXPECT_EQ(ShareMainView::reviewPageAddress(settings), "");
    std::ofstream(file)
        << R"({"storeReviewHost": "store.example", "storeAppIdPhone": "111", "storeAppIdTablet": "222"})";
    settings.reload();
    platform::Screen::configure("phone");
    EXPECT_EQ(ShareMainView::reviewPageAddress(settings),
        "https://store.example/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=111");
    platform::Screen::configure("tablet");
    EXPECT_EQ(ShareMainView::reviewPageAddress(settings),
        "https://store.example/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=222");
    std::ofstream(file) << R"({"storeReviewHost": "http://127.0.0.1:8080", "storeAppIdTablet": "222"})";
    settings.reload();
    EXPECT_EQ(ShareMainView::reviewPageAddress(settings),
        "http://127.0.0.1:8080/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=222");
    std::ofstream(file) << R"({"storeReviewHost": "store.example --new-window", "storeAppIdTablet": "222"})";
    settings.reload();
    EXPECT_EQ(ShareMainView::reviewPageAddress(settings), "") << "not a web address";
}

} // namespace
