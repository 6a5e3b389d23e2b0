// The apps grid screen: its rows, the look of each entry, what a tap opens and logs, the gift button's
// fall-back to the tell-a-friend mail, and icons arriving for a view that shows another entry by then.
#include "AppsGridScreenFixture.h"

#include "Classes/Promo/AppsGridController.h"
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridItemView.h"
#include "Classes/Promo/AppsGridRowCell.h"
#include "Platform/Services/MailComposeViewController.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

#include "Support/FakeMailTransport.h"

namespace {

using promo::ScreenFixture;
namespace fs = std::filesystem;

// An entry of the configuration; extra is more JSON members.
std::string entry(const std::string& id, int position, const std::string& extra = "")
{
    std::string store = extra.find("storeUrl") == std::string::npos
        ? R"(, "storeUrl": "http://store.example/app?id=)" + std::to_string(100 + position) + "\""
        : "";
    return R"({"friendId": ")" + id + R"(", "position": )" + std::to_string(position) + R"(, "title": ")" + id.substr(2)
        + "\"" + store + extra + "}";
}

std::string config(const std::vector<std::string>& entries, const std::string& extra = "")
{
    std::string list;
    for (const std::string& e : entries)
        list += (list.empty() ? "" : ", ") + e;
    return R"({"friendsList": [)" + list + "]" + extra + "}";
}

struct GridDelegate : AppsGridControllerDelegate {
    int closed = 0;
    void appGridDidClose() override { ++closed; }
};

class AppsGridControllerTest : public ScreenFixture {
protected:
    std::shared_ptr<AppsGridController> present()
    {
        auto grid = std::make_shared<AppsGridController>();
        grid->setDelegate(&delegate);
        grid->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
        host->presentModalViewController(grid, false);
        runFor(0.1);
        return grid;
    }
    // The entry view at an index of the visible entries (its row must be in sight).
    static std::shared_ptr<AppsGridItemView> itemView(AppsGridController& grid, int index)
    {
        auto cell = std::dynamic_pointer_cast<AppsGridRowCell>(grid.tableView()->cellForRow(index / 3));
        return cell ? cell->itemViews()[size_t(index % 3)] : nullptr;
    }
    void writeSettings(const std::string& members)
    {
        std::ofstream(platform::Paths::home() + "/settings.json") << "{" << members << "}";
        platform::Settings::shared().reload();
    }

    GridDelegate delegate;
};

// Seven visible entries make three rows, the last with one entry and two hidden views; a hidden entry is
// not listed (nor counted), and the own entry comes first.
TEST_F(AppsGridControllerTest, RowsOfThreeWithoutHiddenEntries)
{
    std::vector<std::string> entries = {entry("qzhidden", 1, R"(, "hidden": "1")"), entry("qztavrin", 50)};
    for (int i = 2; i <= 7; ++i)
        entries.push_back(entry("qzapp" + std::to_string(i), i));
    loadGrid(config(entries));
    std::shared_ptr<AppsGridController> grid = present();
    ASSERT_EQ(grid->gridItems().size(), 7u);
    EXPECT_EQ(grid->gridItems()[0]->appId(), "qztavrin");
    for (const auto& item : grid->gridItems())
        EXPECT_NE(item->appId(), "qzhidden");
    EXPECT_EQ(grid->tableView()->numberOfRows(), 3);
    EXPECT_EQ(grid->tableView()->rectForRow(1).height(), 134);
    EXPECT_EQ(grid->lblTitle()->text(), "Chumly Collection");
    EXPECT_EQ(grid->btnClose()->titleForState(platform::ControlStateNormal), "Close");

    grid->tableView()->setContentOffset({0, 1000});
    runFor(0.1);
    std::vector<std::string> lastRow;
    for (int i = 6; i < 9; ++i) {
        std::shared_ptr<AppsGridItemView> view = itemView(*grid, i);
        ASSERT_TRUE(view) << i;
        lastRow.push_back(view->isHidden() ? "hidden" : view->iconLabel()->text());
    }
    EXPECT_EQ(lastRow, (std::vector<std::string>{"app7", "hidden", "hidden"}));
}

// On a tablet the grid is a sheet over the dimmed scene: its background, the scene's start frame, stands where
// the room stands behind the sheet (the whole screen's frame, clipped by the sheet), not shrunk into it.
TEST_F(AppsGridControllerTest, TheSheetsBackgroundIsTheRoomBehindIt)
{
    loadGrid(config({entry("qztavrin", 1), entry("qzother", 2)}));
    std::shared_ptr<AppsGridController> grid = present();
    const std::shared_ptr<platform::ImageView>& back = grid->imgBackImage();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->convertRectToView(back->bounds(), nullptr), window->bounds());
    EXPECT_TRUE(grid->view()->clipsToBounds());
}

// The own entry's gift button and check mark by its price and the configured gift address.
TEST_F(AppsGridControllerTest, TheOwnEntryShowsGiftOrMailButtonOrCheckMark)
{
    struct Case {
        const char* price;
        bool giftUrl;
        const char* button; // none: no gift button
    } cases[] = {
        {"0.99", true, "gift.png"},
        {"0", true, "mail.png"},
        {"0.99", false, "mail.png"},
        {"-1", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + (c.giftUrl ? " with a gift address" : ""));
        loadGrid(config({entry("qztavrin", 3, std::string(R"(, "price": )") + c.price), entry("qzinstalled", 1),
                            entry("qzother", 2)},
            c.giftUrl ? R"(, "giftUrl": "http://store.example/gift?id=%@")" : ""));
        std::shared_ptr<AppsGridController> grid = present();
        std::shared_ptr<AppsGridItemView> own = itemView(*grid, 0);
        ASSERT_TRUE(own);
        EXPECT_EQ(own->iconLabel()->text(), "tavrin");
        if (c.button) {
            ASSERT_TRUE(own->giftButton());
            EXPECT_FALSE(own->giftButton()->isHidden());
            EXPECT_EQ(own->giftButton()->imageForState(platform::ControlStateNormal), platform::Image::named(c.button));
            EXPECT_EQ(own->giftButton()->frame().origin, (platform::Point{108, 0}));
            EXPECT_TRUE(own->imgCheck()->isHidden());
        } else {
            EXPECT_TRUE(!own->giftButton() || own->giftButton()->isHidden());
            // This app is installed, as its own scheme says.
            EXPECT_FALSE(own->imgCheck()->isHidden());
        }
        // Another app: checked when installed, never a gift button.
        EXPECT_FALSE(itemView(*grid, 1)->imgCheck()->isHidden());
        EXPECT_TRUE(itemView(*grid, 2)->imgCheck()->isHidden());
        EXPECT_FALSE(itemView(*grid, 1)->giftButton());
        host->dismissModalViewControllerAnimated(false);
        runFor(0.1);
    }
}

// A tap on an installed app opens it by its scheme, on another its store page, on this app's own icon it
// closes the grid; each tap logs where the app was sent.
TEST_F(AppsGridControllerTest, IconTapsOpenTheAppOrItsStorePageOrCloseTheGrid)
{
    loadGrid(config({entry("qztavrin", 1), entry("qzinstalled", 2), entry("qzother", 3)}));
    std::shared_ptr<AppsGridController> grid = present();
    tap(itemView(*grid, 1)->iconButton());
    tap(itemView(*grid, 2)->iconButton());
    EXPECT_EQ(opened, (std::vector<std::string>{"qzinstalled://", "http://store.example/app?id=103"}));
    EXPECT_EQ(delegate.closed, 0);

    tap(itemView(*grid, 0)->iconButton());
    EXPECT_EQ(delegate.closed, 1);
    runFor(1);
    EXPECT_EQ(host->modalViewController(), nullptr);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(events(),
        (std::vector<LoggedEvent>{
            {0, "GridIconClicked", {{"appName", "installed on device"}}},
            {0, "GridIconClicked", {{"appName", "other in store"}}},
            {0, "GridIconClicked", {{"appName", "tavrin on device"}}},
            {0, "GridClose", {}},
        }));
}

// The gift button opens the store's gift page with the app's store id; without an id to give, and for a free
// app at once, it offers the tell-a-friend mail, which without a mail client is an alert.
TEST_F(AppsGridControllerTest, TheGiftOpensTheGiftPageElseTheMail)
{
    writeSettings(R"("mailEnabled": false)");
    loadGrid(config({entry("qztavrin", 1, R"(, "price": 0.99, "storeUrl": "http://store.example/app?ID=123&mt=8")"),
                        entry("qzother", 2)},
        R"(, "giftUrl": "http://store.example/gift?id=%@")"));
    std::shared_ptr<AppsGridController> grid = present();
    tap(itemView(*grid, 0)->giftButton());
    EXPECT_EQ(opened, (std::vector<std::string>{"http://store.example/gift?id=123"}));
    EXPECT_EQ(platform::AlertView::visibleAlert(), nullptr);
    host->dismissModalViewControllerAnimated(false);

    loadGrid(config({entry("qztavrin", 1, R"(, "price": 0.99, "storeUrl": "http://store.example/app/123")"),
                        entry("qzother", 2)},
        R"(, "giftUrl": "http://store.example/gift?id=%@")"));
    grid = present();
    tap(itemView(*grid, 0)->giftButton());
    EXPECT_EQ(opened.size(), 1u);
    std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "Cannot send email, you do not have configured mail client");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(events(),
        (std::vector<LoggedEvent>{
            {0, "GridIconClicked", {{"GridGiftAnApp", "tavrin"}}},
            {0, "GridIconClicked", {{"GridGiftAnApp", "tavrin"}}},
            {0, "GridTellAFriend", {}},
        }));
}

// The tell-a-friend mail names the app and links its store page; the server's texts cannot add markup.
// Sending it thanks the user and the composer goes half a second later.
TEST_F(AppsGridControllerTest, TheTellAFriendMailEscapesTheServersTexts)
{
    if (!platform::MailComposeViewController::canSendMail())
        GTEST_SKIP() << "no desktop mail hand-off here";
    loadGrid(config({R"({"friendId": "qztavrin", "position": 1, "price": 0, "title": "Tav <b>rin</b>",
                         "description": "Tavrin & friends", "iconUrl": "http://cdn.example/i.png\" onload=\"x",
                         "storeUrl": "http://store.example/app?id=1&a=\"><script>"})",
        entry("qzother", 2)}));
    std::shared_ptr<AppsGridController> grid = present();
    auto transport = std::make_shared<FakeMailTransport>();
    grid->setMailTransport(transport);
    tap(itemView(*grid, 0)->giftButton());
    runFor(1);
    auto composer = dynamic_cast<platform::MailComposeViewController*>(grid->modalViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().subject, "Check out Tavrin & friends");
    EXPECT_EQ(AppsGridController::tellAFriendBody(*grid->gridItems()[0]),
        "<p><img src=\"http://cdn.example/i.png&quot; onload=&quot;x\">Tav &lt;b&gt;rin&lt;/b&gt;</p>"
        "<p><a href=\"http://store.example/app?id=1&amp;a=&quot;&gt;&lt;script&gt;\">"
        "http://store.example/app?id=1&amp;a=&quot;&gt;&lt;script&gt;</a></p>");
    composer->send();
    runFor(0.1);
    ASSERT_EQ(transport->sent.size(), 1u);
    std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Mail was sent.");
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(grid->modalViewController());
    runFor(0.5);
    EXPECT_FALSE(grid->modalViewController());
    EXPECT_EQ(events().back(), (LoggedEvent{0, "GridTellAFriendEmailSent", {}}));
}

// The entries' icons come from the server in their order; an icon that arrives when its view shows another
// entry is cached, but that entry's icon stays as it is.
TEST_F(AppsGridControllerTest, IconsArriveForTheEntryTheyBelongTo)
{
    std::string red = promo::pngBytes(255, 0, 0, 57), green = promo::pngBytes(0, 255, 0, 57);
    server.http.Get(R"(/icons/(\w+)57\.png)", [&](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_content(req.matches[1] == "red" ? red : green, "image/png");
    });
    startServer();
    auto withIcon = [&](const std::string& id, int position, const std::string& colour) {
        return entry(id, position, R"(, "iconUrl": ")" + server.url("/icons/" + colour + "57.png") + "\"");
    };
    loadGrid(config({withIcon("qztavrin", 1, "red"), withIcon("qzother", 2, "green"), entry("qzplain", 3)}));
    std::shared_ptr<AppsGridController> grid = present();
    ASSERT_TRUE(waitForExchanges());
    std::vector<uint32_t> colours;
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<platform::Image> icon = itemView(*grid, i)->iconButton()->imageForState(
            platform::ControlStateNormal);
        ASSERT_TRUE(icon) << i;
        colours.push_back(icon->pixelAt(28, 28));
    }
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF0000FFu, 0x00FF00FFu}));
    EXPECT_FALSE(itemView(*grid, 2)->iconButton()->imageForState(platform::ControlStateNormal));
    EXPECT_EQ(itemView(*grid, 2)->iconLabel()->text(), "plain");

    // A reused view: the download for its old entry ends after it shows a new one.
    loadGrid(config({withIcon("qzlate", 1, "red"), entry("qzother", 2)}));
    fs::remove_all(AppsGridNews::imageCacheFilePath());
    const auto& items = *AppsGridNews::sharedAppsGridNews()->getGridItems();
    auto view = std::make_shared<AppsGridItemView>(platform::Rect(0, 0, 180, 134));
    view->setGridItem(items[0]);
    view->setGridItem(items[1]);
    ASSERT_TRUE(waitForExchanges());
    EXPECT_FALSE(view->iconButton()->imageForState(platform::ControlStateNormal));
    EXPECT_FALSE(items[0]->iconImage());
    EXPECT_TRUE(AppsGridNews::getGridImage(*items[0]->iconURL()));
}

} // namespace
