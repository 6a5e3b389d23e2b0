/*
 * Tests editing in one-line text fields and multi-line text views. Scripted taps, typing and keys
 * reach fields through ScriptDriver, while other tests call the window's key and touch input
 * directly. The checks cover caret movement by UTF-8 characters, scrolling to keep the caret in
 * view, secure entry that draws only dots and keeps the secret out of the logs, the caret's place
 * when focus is given by code, and ending editing when a field leaves the window. FieldEvents
 * records every begin and end of editing, and addField wires each new field to it, so the tests
 * can check the order of focus changes.
 */
#include "Pixels.h"
#include "UiFixture.h"

#include "Platform/Foundation/Paths.h"
#include "Platform/Services/AnalyticsClient.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Pasteboard.h"
#include "Platform/UI/ScriptDriver.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextSurvey.h"
#include "Platform/UI/TextView.h"

#include <SDL.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace platform;

namespace {

// Log entries name a field by its placeholder, which addField sets to the field's name.
struct FieldEvents : TextFieldDelegate, TextViewDelegate {
    void textFieldDidBeginEditing(TextField& f) override { log.push_back("begin " + name(f)); }
    void textFieldDidEndEditing(TextField& f) override { log.push_back("end " + name(f)); }
    void textViewDidBeginEditing(TextView&) override { log.push_back("begin view"); }
    void textViewDidEndEditing(TextView&) override { log.push_back("end view"); }
    std::string name(TextField& f) const { return f.placeholder(); }
    std::vector<std::string> log;
};

class TextInputTest : public UiFixture {
protected:
    // The white background lets the pixel checks tell ink from empty field.
    std::shared_ptr<TextField> addField(const Rect& frame, const std::string& name)
    {
        auto field = std::make_shared<TextField>(frame);
        field->setPlaceholder(name);
        field->setDelegate(&events);
        field->setBackgroundColor(Color::white());
        window->addSubview(field);
        return field;
    }

    // Runs the main loop until one second past the last command's time, so every command has run
    // before the checks; the script needs at least one command.
    void runScript(const std::string& text)
    {
        std::string error;
        auto commands = ScriptDriver::parse(text, error);
        ASSERT_TRUE(commands) << error;
        ScriptDriver driver(*window, *commands, {});
        driver.start();
        RunLoop::main().runFor(commands->back().at + 1);
    }

    // Ctrl+V as the keyboard sends it.
    void pressPaste()
    {
        // Zero-initialised, so only the type, the key and the left-Ctrl modifier are set.
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_v;
        e.key.keysym.mod = KMOD_LCTRL;
        window->handleEvent(e);
    }

    FieldEvents events;
};

TEST_F(TextInputTest, ScriptedTapTypingBackspacePasteReturnAndTab)
{
    auto name = addField(Rect(100, 100, 300, 40), "name");
    auto mail = addField(Rect(100, 200, 300, 40), "mail");
    int returns = 0;
    name->addTarget(this, ControlEvent::EditingDidEndOnExit, [&] { ++returns; });
    Pasteboard::general().setString(" pasted\ntext");

    // The tap at 150 120 lies inside the name field (100..400 by 100..140); both typed spaces are
    // kept, and backspace removes the final 'd'.
    runScript("at 0.5 tap 150 120\n"
              "at 1 type Hello  wörld\n"
              "at 1.5 key backspace\n"
              "at 2 key return\n");
    // Return sends EditingDidEndOnExit once, yet the field keeps the focus.
    EXPECT_TRUE(name->isFirstResponder());
    EXPECT_EQ(name->text(), "Hello  wörl");
    EXPECT_EQ(returns, 1);
    pressPaste();
    // The paste goes in at the caret at the end: its leading space stays and its line break
    // becomes a space.
    EXPECT_EQ(name->text(), "Hello  wörl pasted text"); // a line break pastes as a space

    runScript("at 0.1 key tab\nat 0.2 type x\n");
    EXPECT_TRUE(mail->isFirstResponder());
    EXPECT_FALSE(name->isEditing());
    EXPECT_EQ(mail->text(), "x");
    runScript("at 0.1 key tab\n");
    // With two fields, tab from the last field goes back to the first.
    EXPECT_TRUE(name->isFirstResponder()); // tab wraps around
    runScript("at 0.1 key escape\nat 0.2 type lost\n");
    // Escape drops the focus, so "lost" is typed into no field.
    EXPECT_EQ(window->keyInput().focusedView(), nullptr);
    EXPECT_EQ(name->text(), "Hello  wörl pasted text");
    EXPECT_EQ(events.log,
        (std::vector<std::string>{"begin name", "end name", "begin mail", "end mail", "begin name", "end name"}));

    // A disabled or hidden field is skipped by tab and refuses a tap.
    mail->setEnabled(false);
    // Mail is disabled, so tab from name finds no other field and stays on name, and the tap at
    // 150 220 on mail does not focus it.
    window->keyInput().focus(*name);
    window->keyInput().keyDown(Key::Tab);
    EXPECT_TRUE(name->isFirstResponder());
    tap({150, 220});
    EXPECT_TRUE(name->isFirstResponder());
}

TEST_F(TextInputTest, EditingKeysMoveByCharactersNotBytes)
{
    auto field = addField(Rect(0, 0, 400, 40), "f");
    ASSERT_TRUE(field->becomeFirstResponder());
    struct Case {
        std::vector<Key> keys;
        const char* typed;
        const char* expected;
    };
    // The text holds characters of one, three and two bytes; each case starts from it again with
    // the caret at the end, as the first case's backspace shows by removing 'ü'.
    const Case cases[] = {
        {{Key::Backspace}, nullptr, "a€é"},
        {{Key::Left, Key::Backspace}, nullptr, "a€ü"},
        {{Key::Left, Key::Left, Key::Delete}, nullptr, "a€ü"},
        {{Key::Home, Key::Delete}, nullptr, "€éü"},
        {{Key::Home, Key::Right}, "Z", "aZ€éü"},
        {{Key::Home, Key::End}, "!", "a€éü!"},
        {{Key::Home, Key::Left, Key::Backspace}, "<", "<a€éü"},
        {{Key::End, Key::Right, Key::Delete}, ">", "a€éü>"},
    };
    for (const auto& c : cases) {
        field->setText("a€éü");
        for (Key k : c.keys)
            window->keyInput().keyDown(k);
        if (c.typed)
            window->keyInput().insertText(c.typed);
        EXPECT_EQ(field->text(), c.expected);
    }
    // Control characters never enter; invalid UTF-8 is dropped.
    field->setText("");
    // Only "a", a space for the tab, and "b" remain: the \x01 and the two bytes that are not valid
    // UTF-8 are dropped.
    window->keyInput().insertText("a\x01\tb\xff\xc3");
    EXPECT_EQ(field->text(), "a b");
}

TEST_F(TextInputTest, LongTextScrollsToKeepTheCaretInView)
{
    auto field = addField(Rect(0, 0, 120, 40), "f");
    field->becomeFirstResponder();
    window->keyInput().insertText("The quick brown fox jumps over the lazy dog");
    // A 120-wide field less an 8-point inset on each side leaves 104 points for text.
    double visible = 120 - 2 * 8;
    EXPECT_GT(field->scrollOffset(), 0);
    // The caret is at the right edge of the text area.
    double full = field->font().measure(field->text()).width;
    // With the caret at the end, the text's right edge sits at the right edge of the text area,
    // within 1 point.
    EXPECT_NEAR(full - field->scrollOffset(), visible, 1);
    window->keyInput().keyDown(Key::Home);
    EXPECT_EQ(field->scrollOffset(), 0);
    window->keyInput().keyDown(Key::End);
    EXPECT_NEAR(full - field->scrollOffset(), visible, 1);
    // The end of the text shows, the start does not: the last word's pixels are drawn in the field.
    auto shot = window->snapshot();
    // The band from x 60 to 116 holds the text's end after scrolling, so dark pixels are expected
    // there.
    EXPECT_GT(countPixels(*shot, 60, 5, 116, 35, [](uint32_t p) { return brightnessOf(p) < 300; }), 20);
    // Resigning shows the start again, ending in an ellipsis where the text goes on.
    field->resignFirstResponder();
    EXPECT_EQ(field->scrollOffset(), 0);
    Canvas canvas(120, 40);
    // The survey records the text lines the field draws, so the shown string can be read without
    // decoding pixels.
    TextSurvey survey(true);
    canvas.setTextSurvey(&survey);
    field->render(canvas, {0, 0}, 1, 1, 1);
    ASSERT_EQ(survey.lines().size(), 1u);
    const std::string& shown = survey.lines()[0].text;
    EXPECT_EQ(shown.rfind("The quick", 0), 0u);
    // U+2026 is three bytes in UTF-8, so the last three bytes are the ellipsis.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
}

// One-line and multi-line fields keep their text 8 points clear of their left edge.
TEST_F(TextInputTest, FieldsOfOneLineAndOfManyPadTheirTextAlike)
{
    auto field = addField(Rect(0, 0, 200, 40), "f");
    field->setText("Ill");
    auto view = std::make_shared<TextView>(Rect(0, 60, 200, 60));
    view->setBackgroundColor(Color::white());
    view->setText("Ill");
    window->addSubview(view);
    auto shot = window->snapshot();
    // The first column with ink in each field's band.
    auto firstInk = [&](int y0, int y1) {
        // Scans columns left to right and returns the first with any dark pixel in the band, or -1
        // if it finds none.
        for (int x = 0; x < 200; ++x)
            if (countPixels(*shot, x, y0, x + 1, y1, [](uint32_t p) { return brightnessOf(p) < 500; }) > 0)
                return x;
        return -1;
    };
    // The bands lie inside each field's frame; a first ink at x 8 to 10 means both apply the same
    // 8-point inset.
    for (int x : {firstInk(2, 38), firstInk(62, 118)}) {
        EXPECT_GE(x, 8);
        EXPECT_LE(x, 10);
    }
}

TEST_F(TextInputTest, SecureFieldDrawsOnlyDotsAndItsTextReachesNoLog)
{
    const std::string secret = "hunter2";
    auto secure = addField(Rect(0, 0, 300, 40), "password");
    secure->setSecureTextEntry(true);
    // The tap at 100 20 focuses the field and return ends the script; the text keeps the real
    // characters.
    runScript("at 0.1 tap 100 20\nat 0.2 type " + secret + "\nat 0.3 key return\n");
    EXPECT_EQ(secure->text(), secret);
    // One dot per character: seven for "hunter2".
    EXPECT_EQ(secure->displayText(), "•••••••");
    // Resigned, and the dots field below is never focused, so neither snapshot has a caret and the
    // two can be compared pixel for pixel.
    secure->resignFirstResponder();
    auto securePixels = window->snapshot();

    // The same field showing seven dots as plain text draws exactly the same pixels...
    secure->removeFromSuperview();
    auto dots = addField(Rect(0, 0, 300, 40), "dots");
    dots->setText("•••••••");
    auto dotPixels = window->snapshot();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(securePixels->pixelAt(x, y), dotPixels->pixelAt(x, y)) << x << "," << y;
    // ...and not those of the text itself.
    dots->setText(secret);
    auto plainPixels = window->snapshot();
    // All pixels minus pure white ones: the plain text draws some ink in the field.
    EXPECT_GT(countPixels(*plainPixels, 0, 0, 300, 40, [&](uint32_t) { return true; })
            - countPixels(*plainPixels, 0, 0, 300, 40, [](uint32_t p) { return p == 0xffffffffu; }),
        0);
    bool differs = false;
    for (int x = 0; x < 300 && !differs; ++x)
        for (int y = 0; y < 40 && !differs; ++y)
            differs = plainPixels->pixelAt(x, y) != securePixels->pixelAt(x, y);
    EXPECT_TRUE(differs);

    // Reads a whole file into a string.
    auto contents = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // The secret must be absent from both the app's log and the analytics event log.
    EXPECT_EQ(contents(Paths::logs() + "/tavrin.log").find(secret), std::string::npos);
    EXPECT_EQ(contents(AnalyticsClient::eventLogPath()).find(secret), std::string::npos);
}

// A secure field places its caret on the dots it shows: a tap between two dots puts the caret between those two
// characters, and the caret is drawn after the last dot, where a plain field showing the dots draws it.
TEST_F(TextInputTest, SecureFieldPlacesItsCaretAmongItsDots)
{
    // Letters much narrower than the dots: measured on the letters, the caret would land far from the dots.
    auto secure = addField(Rect(0, 0, 300, 40), "password");
    // Eight 'i's are narrow, while eight dots are wide.
    secure->setSecureTextEntry(true);
    ASSERT_TRUE(secure->becomeFirstResponder());
    window->keyInput().insertText("iiiiiiii");
    auto securePixels = window->snapshot();
    // A tap at the inset plus four dots' width falls between the fourth and fifth dot, so the
    // caret goes between the fourth and fifth 'i' and "W" is inserted there.
    tap({TextField::kInset + secure->font().measure("••••").width, 20});
    window->keyInput().insertText("W");
    EXPECT_EQ(secure->text(), "iiiiWiiii");

    secure->removeFromSuperview();
    auto dots = addField(Rect(0, 0, 300, 40), "dots");
    ASSERT_TRUE(dots->becomeFirstResponder());
    // Eight dots typed, with the caret at their end, as the secure field had it when its snapshot
    // was taken.
    window->keyInput().insertText("••••••••");
    auto dotPixels = window->snapshot();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(securePixels->pixelAt(x, y), dotPixels->pixelAt(x, y)) << x << "," << y;
}

// Focus given by code puts the caret at the end of the text, wherever an earlier editing left it and
// however the focus went away.
TEST_F(TextInputTest, FocusGivenByCodePutsTheCaretAtTheEnd)
{
    auto field = addField(Rect(0, 0, 300, 40), "f");
    auto view = std::make_shared<TextView>(Rect(0, 100, 300, 100));
    window->addSubview(view);
    struct Case {
        const char* name;
        TextInput* input;
        std::function<void()> takeFocusAway;
    };
    // Each case takes focus away either by resigning or by focusing the other input.
    const Case cases[] = {
        {"field, resigned", field.get(), [&] { field->resignFirstResponder(); }},
        {"field, focus taken by the text view", field.get(), [&] { view->becomeFirstResponder(); }},
        {"text view, resigned", view.get(), [&] { view->resignFirstResponder(); }},
        {"text view, focus taken by the field", view.get(), [&] { field->becomeFirstResponder(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is reset for each case, and the input is resigned at the end so the next case
        // starts unfocused.
        c.input->setText("Hello world");
        ASSERT_TRUE(c.input->becomeFirstResponder());
        // Home then ">" leaves the caret at offset 1, away from the end.
        window->keyInput().keyDown(Key::Home);
        window->keyInput().insertText(">");
        ASSERT_EQ(c.input->caretOffset(), 1u) << "the earlier edit left the caret after the first character";
        c.takeFocusAway();
        ASSERT_FALSE(c.input->isEditing());
        ASSERT_TRUE(c.input->becomeFirstResponder());
        // Focus given by code puts the caret at the byte size of the text, here the end of the
        // ASCII text.
        EXPECT_EQ(c.input->caretOffset(), c.input->text().size());
        window->keyInput().insertText("!");
        EXPECT_EQ(c.input->text(), ">Hello world!");
        c.input->resignFirstResponder();
    }
}

TEST_F(TextInputTest, FieldLeavingTheWindowEndsEditing)
{
    auto field = addField(Rect(0, 0, 300, 40), "f");
    field->becomeFirstResponder();
    field->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window->keyInput().focusedView(), nullptr);
    EXPECT_EQ(events.log, (std::vector<std::string>{"begin f", "end f"}));
    // A field out of any window cannot take the focus.
    EXPECT_FALSE(field->becomeFirstResponder()); // not in a window
}

TEST_F(TextInputTest, PlaceholderShowsOnlyWithoutText)
{
    auto field = addField(Rect(0, 0, 300, 40), "Your name");
    field->setTextAlignment(TextAlignment::Center);
    // The placeholder is drawn in grey, between the ink and white thresholds.
    auto grey = [](uint32_t p) { return brightnessOf(p) < 700 && brightnessOf(p) > 300; };
    EXPECT_GT(countPixels(*window->snapshot(), 0, 0, 300, 40, grey), 20);
    field->setText("Al");
    field->setTextColor(Color::rgba8(255, 0, 0));
    auto shot = window->snapshot();
    // Once text is set, no pixel within 40 of mid-grey remains: the placeholder is gone.
    EXPECT_EQ(countPixels(*shot, 0, 0, 300, 40, [](uint32_t p) { return pixelNear(p, 0x808080ffu, 40); }), 0);
    // Centred: red pixels around the middle only.
    auto red = [](uint32_t p) { return (p >> 24) > 200 && ((p >> 16) & 0xff) < 120; };
    // The field's centre is x = 150, so the centred "Al" shows in 130..170 and not in the left
    // third.
    EXPECT_GT(countPixels(*shot, 130, 0, 170, 40, red), 10);
    EXPECT_EQ(countPixels(*shot, 0, 0, 100, 40, red), 0);
}

TEST_F(TextInputTest, TextViewWrapsScrollsAndEditsWhenEditable)
{
    auto view = std::make_shared<TextView>(Rect(0, 0, 200, 100));
    view->setDelegate(&events);
    view->setFont(Font::systemFont(14));
    window->addSubview(view);
    view->setText("one two three four five six seven eight nine ten eleven twelve\n\n"
                  "Averyveryveryverylongwordthatcannotfitonasingleline end");
    // Lines are no wider than the view, and every character is on exactly one line.
    const auto& lines = view->lines();
    // Each line is a start/end byte range into the text.
    ASSERT_GT(lines.size(), 6u);
    std::string joined;
    for (const auto& l : lines) {
        std::string t = view->text().substr(l.start, l.end - l.start);
        // No line is wider than 200 less two 8-point insets, so 184 points; the long word must be
        // broken.
        EXPECT_LE(view->font().measure(t).width, 200 - 2 * 8) << t;
        joined += t;
    }
    std::string original = view->text();
    std::erase(original, ' ');
    std::erase(original, '\n');
    std::erase(joined, ' ');
    // With spaces and line breaks removed, the lines joined equal the text, so no character is
    // lost or repeated.
    EXPECT_EQ(joined, original);
    EXPECT_GT(view->contentSize().height, 100);

    // Read-only: a tap does not focus, a drag scrolls.
    view->setEditable(false);
    tap({50, 50});
    EXPECT_FALSE(view->isEditing());
    // A finger drag from y 90 up to 40 scrolls the content down, so the offset grows.
    window->touchInput().contactDown(1, {50, 90});
    window->touchInput().contactMoved(1, {50, 40});
    window->touchInput().contactUp(1, {50, 40});
    EXPECT_GT(view->contentOffset().y, 0);

    // Editable: a tap focuses; return starts a new line; the caret's line stays in view.
    view->setEditable(true);
    // The offset is reset, so the caret-in-view check starts from the top.
    view->setContentOffset({0, 0});
    tap({50, 20});
    ASSERT_TRUE(view->isEditing());
    window->keyInput().keyDown(Key::End);
    window->keyInput().keyDown(Key::Return);
    window->keyInput().insertText("NEW");
    EXPECT_NE(view->text().find("\nNEW"), std::string::npos);
    // Eight more line breaks push the caret below the visible 100 points; the view must scroll to
    // keep it in.
    window->keyInput().insertText("\n\n\n\n\n\n\n\nbottom");
    Point caret = view->caretPosition();
    EXPECT_GE(caret.y, view->contentOffset().y);
    // The caret's whole line fits between the offset and the offset plus the view's 100-point
    // height.
    EXPECT_LE(caret.y + view->lineHeight(), view->contentOffset().y + 100);
    window->keyInput().keyDown(Key::Escape);
    EXPECT_EQ(events.log, (std::vector<std::string>{"begin view", "end view"}));
}

TEST(ScriptFormsParseTest, TypeKeyAndScrollLines)
{
    std::string error;
    // Only the one space after "type" separates; the text keeps its second space, its inner
    // spaces, and a '#' that is not a comment.
    auto commands = ScriptDriver::parse("at 1 type  two  spaces & #hash\nat 2 key tab\nat 3 scroll 10 20 -1.5\n",
        error);
    ASSERT_TRUE(commands) << error;
    using Kind = ScriptDriver::Command::Kind;
    ASSERT_EQ(commands->size(), 3u);
    EXPECT_EQ((*commands)[0].kind, Kind::Type);
    EXPECT_EQ((*commands)[0].text, " two  spaces & #hash");
    EXPECT_EQ((*commands)[1].kind, Kind::Key);
    EXPECT_EQ((*commands)[1].key, Key::Tab);
    EXPECT_EQ((*commands)[2].kind, Kind::Scroll);
    EXPECT_EQ((*commands)[2].from, (Point{10, 20}));
    EXPECT_DOUBLE_EQ((*commands)[2].steps, -1.5);
    // Refused: a type without text, a key without a name, an unknown key name, a second key, a
    // scroll without notches, and notches that are not a number.
    for (const char* bad : {"at 1 type\n", "at 1 key\n", "at 1 key enter\n", "at 1 key tab tab\n", "at 1 scroll 1 2\n",
             "at 1 scroll 1 2 x\n"}) {
        EXPECT_FALSE(ScriptDriver::parse(bad, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}

} // namespace
