#include "Pixels.h"
#include "UiFixture.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ScriptDriver.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TableView.h"

using namespace platform;

namespace {

// 200 rows of 44 points; even rows are "plain" cells, odd rows "button" cells holding a button.
struct Rows : TableViewDataSource {
    int numberOfRows(TableView&) override { return 200; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, int row) override
    {
        std::string id = row % 2 ? "button" : "plain";
        auto cell = table.dequeueReusableCellWithIdentifier(id);
        if (cell) {
            ++reused;
        } else {
            cell = std::make_shared<TableViewCell>(id);
            ++made;
            if (row % 2) {
                auto button = Button::buttonWithType(ButtonType::Custom);
                button->setFrame(Rect(0, 0, 300, 44));
                button->addTarget(this, ControlEvent::TouchUpInside, [this] { ++buttonTaps; });
                button->addTarget(this, ControlEvent::TouchCancel, [this] { ++buttonCancels; });
                cell->addSubview(button);
            }
        }
        cell->setTag(row + 1);
        return cell;
    }
    int made = 0;
    int reused = 0;
    int buttonTaps = 0;
    int buttonCancels = 0;
};

class ListTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        table = std::make_shared<TableView>(Rect(0, 0, 300, 440));
        window->addSubview(table);
        table->setDataSource(&rows);
    }

    // Every visible row has its own cell of the right kind, at its place.
    void expectCellsMatchRows()
    {
        for (int row : table->visibleRows()) {
            auto cell = table->cellForRow(row);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->tag(), row + 1);
            EXPECT_EQ(cell->reuseIdentifier(), row % 2 ? "button" : "plain");
            EXPECT_EQ(cell->frame(), table->rectForRow(row));
            EXPECT_EQ(cell->superview(), table.get());
        }
    }

    // A finger moving at a steady pace, a step every frame.
    void drag(Point from, Point to, int steps, bool lift = true)
    {
        window->touchInput().contactDown(7, from);
        for (int i = 1; i <= steps; ++i) {
            RunLoop::main().runFor(1.0 / 60);
            double f = double(i) / steps;
            window->touchInput().contactMoved(7, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        if (lift)
            window->touchInput().contactUp(7, to);
    }

    Rows rows;
    std::shared_ptr<TableView> table;
};

TEST_F(ListTest, TwoHundredRowsMakeOnlyTheCellsInSightAndReuseThem)
{
    EXPECT_EQ(table->numberOfRows(), 200);
    EXPECT_EQ(table->contentSize().height, 200 * 44);
    EXPECT_EQ(table->visibleRows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(rows.made, 10);
    expectCellsMatchRows();

    // Half a row further: eleven rows show.
    table->setContentOffset({0, 22});
    EXPECT_EQ(table->visibleRows().size(), 11u);
    // Scrolled through the whole list a row at a time: cells are reused, never more than in sight plus one of each
    // kind.
    for (double y = 0; y <= 200 * 44; y += 44) {
        table->setContentOffset({0, y});
        expectCellsMatchRows();
    }
    EXPECT_LE(rows.made, 13);
    EXPECT_GT(rows.reused, 180);
    EXPECT_EQ(table->contentOffset().y, 200 * 44 - 440); // stops at the end
    EXPECT_EQ(table->visibleRows().back(), 199);

    // Reloading keeps the offset and the cell count.
    int made = rows.made;
    table->reloadData();
    expectCellsMatchRows();
    EXPECT_EQ(rows.made, made);
}

TEST_F(ListTest, WheelScrollsByStepsAndShowsTheIndicatorForAMoment)
{
    EXPECT_FALSE(table->isShowingScrollIndicator());
    std::string error;
    auto commands = ScriptDriver::parse("at 0.1 scroll 100 100 -3\nat 0.2 scroll 100 100 1\nat 0.3 scroll 500 500 -5\n",
        error);
    ScriptDriver driver(*window, *commands, {});
    driver.start();
    RunLoop::main().runFor(0.15);
    EXPECT_EQ(table->contentOffset().y, 3 * ScrollView::kWheelStep);
    EXPECT_TRUE(table->isShowingScrollIndicator());
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(table->contentOffset().y, 2 * ScrollView::kWheelStep);
    RunLoop::main().runFor(0.1); // outside the table: nothing scrolls
    EXPECT_EQ(table->contentOffset().y, 2 * ScrollView::kWheelStep);
    RunLoop::main().runFor(ScrollView::kIndicatorLinger);
    EXPECT_FALSE(table->isShowingScrollIndicator());
    // Toward the top past the start stays at the start.
    window->keyInput().scroll({100, 100}, 10);
    EXPECT_EQ(table->contentOffset().y, 0);

    table->setBackgroundColor(Color::white());
    table->flashScrollIndicators();
    EXPECT_TRUE(table->isShowingScrollIndicator());
    auto shot = window->snapshot();
    // The indicator sits at the right edge, near the top while the list is at its start.
    auto grey = [](uint32_t p) { return brightnessOf(p) < 600; };
    EXPECT_GT(countPixels(*shot, 292, 0, 300, 30, grey), 0);
    EXPECT_EQ(countPixels(*shot, 292, 100, 300, 440, grey), 0);
    EXPECT_EQ(countPixels(*shot, 0, 0, 290, 440, grey), 0);
    RunLoop::main().runFor(ScrollView::kFlashDuration + 0.01);
    EXPECT_FALSE(table->isShowingScrollIndicator());
}

TEST_F(ListTest, DragMovesTheContentWithTheFingerAndGlidesALittle)
{
    // On a plain row (row 0), 300 points up at 20 points a frame.
    drag({150, 400}, {150, 100}, 15, false);
    EXPECT_EQ(table->contentOffset().y, 300);
    EXPECT_TRUE(table->isDragging());
    window->touchInput().contactUp(7, {150, 100});
    EXPECT_FALSE(table->isDragging());
    EXPECT_TRUE(table->isDecelerating());
    RunLoop::main().runFor(3);
    EXPECT_FALSE(table->isDecelerating());
    double glide = table->contentOffset().y - 300;
    // 1200 points a second keeps going for a few hundred points, not for pages.
    EXPECT_GT(glide, 100);
    EXPECT_LT(glide, 800);
    expectCellsMatchRows();
    EXPECT_LE(rows.made, 13);

    // A finger that stops before it lifts does not glide.
    double before = table->contentOffset().y;
    drag({150, 300}, {150, 200}, 5, false);
    RunLoop::main().runFor(0.2);
    window->touchInput().contactUp(7, {150, 200});
    RunLoop::main().runFor(1);
    EXPECT_EQ(table->contentOffset().y, before + 100);
    EXPECT_FALSE(table->isDecelerating());
}

TEST_F(ListTest, ButtonsInRowsTapButADragOnThemScrollsTheList)
{
    // Row 1 (44..88) holds a button.
    tap({150, 60});
    EXPECT_EQ(rows.buttonTaps, 1);
    EXPECT_EQ(table->contentOffset().y, 0);

    drag({150, 60}, {150, 20}, 4, false); // the button has it until it moves far enough to be a drag
    EXPECT_EQ(rows.buttonCancels, 1);
    EXPECT_EQ(table->contentOffset().y, 40);
    window->touchInput().contactUp(7, {150, 20});
    EXPECT_EQ(rows.buttonTaps, 1);
    RunLoop::main().runFor(2);

    // Under the threshold the button keeps the touch.
    double offset = table->contentOffset().y;
    Point onButton{150, table->rectForRow(9).minY() - offset + 20};
    drag(onButton, {onButton.x, onButton.y - 5}, 2);
    EXPECT_EQ(rows.buttonTaps, 2);
    EXPECT_EQ(table->contentOffset().y, offset);
}

TEST_F(ListTest, ProgressViewFillsItsShareOfTheTrack)
{
    auto progress = std::make_shared<ProgressView>(Rect(0, 500, 200, 9));
    progress->setProgressTintColor(Color::rgba8(255, 0, 0));
    progress->setTrackTintColor(Color::rgba8(0, 0, 255));
    window->addSubview(progress);
    const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {-1, 0}, {2, 1}, {NAN, 0}, {0.5f, 0.5f}};
    for (auto [set, expected] : cases) {
        progress->setProgress(set);
        EXPECT_EQ(progress->progress(), expected);
    }
    auto shot = window->snapshot();
    auto red = [](uint32_t p) { return pixelNear(p, 0xff0000ffu, 20); };
    auto blue = [](uint32_t p) { return pixelNear(p, 0x0000ffffu, 20); };
    EXPECT_TRUE(red(shot->pixelAt(50, 504)));
    EXPECT_TRUE(blue(shot->pixelAt(150, 504)));
    EXPECT_NEAR(countPixels(*shot, 0, 504, 200, 505, red), 100, 3);
}

TEST_F(ListTest, SegmentedControlSelectsOnTapAndReportsChanges)
{
    auto control = std::make_shared<SegmentedControl>(std::vector<std::string>{"Close"});
    control->setFrame(Rect(400, 100, 300, 40));
    window->addSubview(control);
    std::vector<int> changes;
    control->addTarget(this, ControlEvent::ValueChanged, [&] { changes.push_back(control->selectedSegmentIndex()); });
    control->setTitle("Left", 0);
    control->setTitle("Right", 1);
    EXPECT_EQ(control->numberOfSegments(), 2);
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    tap({450, 120});
    tap({450, 120}); // the same segment again: no change
    tap({650, 120});
    EXPECT_EQ(changes, (std::vector<int>{0, 1}));
    control->setSelectedSegmentIndex(0); // set in code: no action
    EXPECT_EQ(changes.size(), 2u);
    control->setSelectedSegmentIndex(7);
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::kNoSegment);

    // A momentary control reports every tap.
    control->setMomentary(true);
    tap({650, 120});
    tap({650, 120});
    EXPECT_EQ(changes, (std::vector<int>{0, 1, 1, 1}));
    control->setEnabled(false);
    tap({650, 120});
    EXPECT_EQ(changes.size(), 4u);
}

} // namespace
