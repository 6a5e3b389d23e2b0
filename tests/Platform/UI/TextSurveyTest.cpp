// The screen's texts as a survey: every line of text with its box and colour, and the screen drawn without
// them, so that what lies behind each text can be measured.
#include "Pixels.h"
#include "UiFixture.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScriptDriver.h"
#include "Platform/UI/WebView.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace platform;
using nlohmann::json;

namespace {

class TextSurveyTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The process id keeps two test processes that run at once from sharing a folder.
        folder = std::filesystem::temp_directory_path() / ("text-survey-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        UiFixture::TearDown();
    }

    // The line whose text is `text`, or null.
    static const json* line(const json& survey, const std::string& text)
    {
        // Returns the first line whose text matches exactly, so a later duplicate is never seen.
        for (const json& l : survey["lines"])
            if (l["text"] == text)
                return &l;
        return nullptr;
    }

    struct Box {
        int x0, y0, x1, y1;
    };
    // The box is stored as x, y, width, height and is turned into corners; for example 60, 25, 80,
    // 24 gives x0 60, y0 25, x1 140, y1 49.
    static Box boxOf(const json& l)
    {
        const json& b = l["box"];
        int x = b[0].get<int>(), y = b[1].get<int>();
        return {x, y, x + b[2].get<int>(), y + b[3].get<int>()};
    }

    std::filesystem::path folder;
};

TEST_F(TextSurveyTest, ReportsEveryTextLineAndDrawsTheScreenWithoutThem)
{
    // The panel's background 20,30,40 packed as RGBA with full alpha in the low byte, the form
    // countPixels tests against.
    const uint32_t slate = 0x203040ffu;
    auto panel = std::make_shared<View>(Rect(0, 0, 400, 300));
    panel->setBackgroundColor(Color::rgba8(0x20, 0x30, 0x40));
    window->addSubview(panel);
    auto label = std::make_shared<Label>(Rect(20, 20, 200, 40));
    label->setText("Hello");
    label->setFont(Font::boldSystemFont(20));
    label->setTextColor(Color::white());
    label->setTextAlignment(TextAlignment::Center);
    panel->addSubview(label);
    auto faded = std::make_shared<Label>(Rect(20, 80, 200, 30));
    faded->setText("Faded");
    faded->setTextColor(Color::rgba8(255, 200, 0));
    // The survey's colour for this line must carry the view's alpha, as the check on the fourth
    // colour component below shows.
    faded->setAlpha(0.5f);
    panel->addSubview(faded);
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect(20, 130, 160, 44));
    button->setTitle("Press me");
    button->setTitleColor(Color::rgba8(0, 255, 0));
    panel->addSubview(button);
    // A text clipped away by its parent is not on the screen.
    auto clip = std::make_shared<View>(Rect(250, 20, 50, 50));
    clip->setClipsToBounds(true);
    auto outside = std::make_shared<Label>(Rect(0, 100, 50, 20));
    outside->setText("Gone");
    clip->addSubview(outside);
    panel->addSubview(clip);
    // A page's words, and a coloured block of the page that stays behind them.
    auto web = std::make_shared<WebView>(Rect(0, 200, 400, 100));
    panel->addSubview(web);
    web->loadHTMLString("<body style='margin: 0'><div style='background: #0000ff; height: 50px; color: #ff0000;"
                        " font-size: 30px; line-height: 50px'>Word</div></body>",
        "");

    std::string base = (folder / "survey").string();
    ASSERT_TRUE(window->saveTextSurvey(base));
    // With exceptions off, a missing or malformed file parses to a discarded value, which the
    // is_object check rejects.
    json survey = json::parse(std::ifstream(base + ".json"), nullptr, false);
    ASSERT_TRUE(survey.is_object());
    EXPECT_EQ(survey["scale"], 1.0);
    auto shown = Image::fromFile(base + ".png");
    auto behind = Image::fromFile(base + "-behind.png");
    ASSERT_TRUE(shown && behind);

    const json* hello = line(survey, "Hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["color"], json::array({1.0, 1.0, 1.0, 1.0}));
    Box b = boxOf(*hello);
    // Centred in its label, about as tall as the font's line.
    EXPECT_GT(b.x0, 20 + 40);
    EXPECT_LT(b.x1, 220 - 40);
    EXPECT_GE(b.y0, 20);
    EXPECT_LE(b.y1, 60);
    EXPECT_GT(b.y1 - b.y0, 15);
    // The text is drawn on the screen and left out behind.
    EXPECT_GT(countPixels(*shown, b.x0, b.y0, b.x1, b.y1, [&](uint32_t p) { return p != slate; }), 20);
    // Behind the text the box holds only slate: the text is gone and the panel's background
    // remains.
    EXPECT_EQ(countPixels(*behind, b.x0, b.y0, b.x1, b.y1, [&](uint32_t p) { return p != slate; }), 0);

    const json* fadedLine = line(survey, "Faded");
    ASSERT_TRUE(fadedLine);
    // A green of 200 out of 255 is reported as about 0.784.
    EXPECT_NEAR((*fadedLine)["color"][1].get<double>(), 200 / 255.0, 1e-6);
    EXPECT_DOUBLE_EQ((*fadedLine)["color"][3].get<double>(), 0.5);

    const json* title = line(survey, "Press me");
    ASSERT_TRUE(title);
    Box t = boxOf(*title);
    EXPECT_GE(t.x0, 20);
    EXPECT_LE(t.x1, 180);
    EXPECT_EQ(countPixels(*behind, t.x0, t.y0, t.x1, t.y1, [&](uint32_t p) { return p != slate; }), 0);

    // The label sits at y 100 inside a clip only 50 tall, so it is cut away and must not be
    // listed.
    EXPECT_FALSE(line(survey, "Gone"));

    const json* word = line(survey, "Word");
    ASSERT_TRUE(word);
    EXPECT_EQ((*word)["color"], json::array({1.0, 0.0, 0.0, 1.0}));
    Box w = boxOf(*word);
    // The page starts at y 200 and its block is 50 tall, so the word must fit between 200 and 250.
    EXPECT_GE(w.y0, 200);
    EXPECT_LE(w.y1, 250);
    // The top byte is red and the third byte is blue, so the pure blue block, with blue at 255,
    // never counts as red.
    auto red = [](uint32_t p) { return (p >> 24) > 128 && ((p >> 8) & 0xff) < 100; };
    EXPECT_GT(countPixels(*shown, w.x0, w.y0, w.x1, w.y1, red), 20);
    EXPECT_EQ(countPixels(*behind, w.x0, w.y0, w.x1, w.y1, red), 0);
    // The page's own block stays behind its word.
    EXPECT_EQ(countPixels(*behind, w.x0, w.y0, w.x1, w.y1, [](uint32_t p) { return !pixelNear(p, 0x0000ffffu, 2); }),
        0);
}

// The script's "texts" line writes the survey at its time.
TEST_F(TextSurveyTest, TheScriptTakesASurvey)
{
    auto label = std::make_shared<Label>(Rect(20, 20, 200, 40));
    label->setText("Scripted");
    label->setTextColor(Color::white());
    window->addSubview(label);
    std::string base = (folder / "scripted").string();
    std::string error;
    // The script takes the survey at time 0.5, and running the loop for 1 carries the run past
    // that time.
    auto commands = ScriptDriver::parse("at 0.5 texts " + base + "\n", error);
    ASSERT_TRUE(commands) << error;
    ScriptDriver driver(*window, *commands, {});
    driver.start();
    RunLoop::main().runFor(1);
    json survey = json::parse(std::ifstream(base + ".json"), nullptr, false);
    ASSERT_TRUE(survey.is_object());
    EXPECT_TRUE(line(survey, "Scripted"));
    EXPECT_TRUE(std::filesystem::exists(base + "-behind.png"));
}

} // namespace
