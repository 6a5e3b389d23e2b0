// The share screen's two forms in an offscreen window on the manual clock: their fields by device kind,
// typing into them through the script driver, the stored login, the upload form's check, and the phone's
// slide while a lower field is edited.
#include "Classes/Scenes/SceneLayout.h"
#include "Classes/Sharing/ConvertingVideoView.h"
#include "Classes/Sharing/FacebookBeforeUploadView.h"
#include "Classes/Sharing/ShareProgressViews.h"
#include "Classes/Sharing/UserCredentials.h"
#include "Classes/Sharing/YouTubeUpload.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Services/CredentialStore.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScriptDriver.h"
#include "Platform/UI/Window.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace {

using platform::RunLoop;

// Both form delegates in one object: each callback appends a fixed word to calls, so a check
// compares the order and number of hand-offs with one vector equality.
class FormDelegate : public YouTubeUploadDelegate, public FacebookBeforeUploadViewDelegate {
public:
    std::vector<std::string> calls;
    void showYouTubeUploadProgress() override { calls.push_back("upload"); }
    void closeUploadToYouTubeOnErrorView() override { calls.push_back("error view"); }
    void uploadVideoToFacebook() override { calls.push_back("social upload"); }
};

// SetUp gives every test a manual clock and a fresh in-memory credential store, so a login stored
// by one test cannot be read by the next.
class ShareFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Time moves only while the loop is run for a set span, which lets the slide checks land
        // just before and just after the 0.2 s delay.
        platform::Clock::useManual();
        platform::CredentialStore::setShared(std::make_unique<platform::InMemoryCredentialStore>());
    }
    void TearDown() override
    {
        // Loops until no alert is visible, so a warning left by a failed check does not carry into
        // the next test.
        while (std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, false);
        // The forms go before their parent and the window; the pending loop work then runs now
        // rather than inside the next test.
        youtube.reset();
        facebook.reset();
        parent.reset();
        window.reset();
        RunLoop::main().runPending();
    }

    // The share screen's view of the device kind in a window, with both forms on it.
    void show(const std::string& device)
    {
        platform::Screen::configure(device);
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        // Any kind but "tablet" (the phone and "phone-retina") gets the phone layout and a 320x480
        // parent; the tablet gets ShareMainViewIpad and 540x620.
        const bool tablet = device == "tablet";
        SceneLayout layout = SceneLayout::named(tablet ? "ShareMainViewIpad" : "ShareMainView");
        ASSERT_FALSE(layout.isEmpty());
        // The parent stands for the screen that slides; parentY reads its origin.
        parent = std::make_shared<platform::View>(platform::Rect(0, 0, tablet ? 540 : 320, tablet ? 620 : 480));
        window->addSubview(parent);
        youtube = std::make_shared<YouTubeUpload>(layout);
        // The forms hold a plain pointer to the fixture's delegate, a member declared before them,
        // so it is destroyed after them.
        youtube->setDelegate(&delegate);
        facebook = std::make_shared<FacebookBeforeUploadView>(layout);
        facebook->setDelegate(&delegate);
    }
    // The form joins the parent before setParams receives that parent; the check compares
    // pointers, so any view but the upload form is treated as the social form.
    void showForm(const std::shared_ptr<platform::View>& form)
    {
        parent->addSubview(form);
        if (form == youtube)
            youtube->setParams(parent);
        else
            facebook->setParams(parent);
    }
    // Converts the bounds to window coordinates (a null target) and takes the middle: a field at
    // window rect (20, 100, 280, 30) gives (160, 115), which becomes a tap.
    platform::Point centreOf(const platform::View& view) const
    {
        platform::Rect r = view.convertRectToView(view.bounds(), nullptr);
        return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    }
    // A script that does not parse fails here with the parser's message; the driver is local, so
    // every command must fall inside the given seconds.
    void runScript(const std::string& text, double seconds)
    {
        std::string error;
        auto commands = platform::ScriptDriver::parse(text, error);
        ASSERT_TRUE(commands) << error;
        platform::ScriptDriver driver(*window, *commands, {});
        driver.start();
        RunLoop::main().runFor(seconds);
    }
    // 0 at rest, negative while the screen is slid up.
    double parentY() const { return parent->frame().origin.y; }

    // Made before SetUp runs, so the login archive and every file the forms write land in that
    // temporary home.
    TemporaryHome home{"share-forms-test"};
    FormDelegate delegate;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::View> parent;
    std::shared_ptr<YouTubeUpload> youtube;
    std::shared_ptr<FacebookBeforeUploadView> facebook;
};

// Both device kinds lay out every field inside its form; the password field never shows its text, the
// others do; the description is an editable multi-line view.
TEST_F(ShareFormsTest, FieldsByDeviceKind)
{
    // Each pass calls show again, which replaces the window, parent and both forms from the
    // previous device kind.
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        show(device);
        platform::Rect formBounds = youtube->bounds();
        // Each field paired with its name, so SCOPED_TRACE says which one failed.
        const std::pair<const char*, std::shared_ptr<platform::View>> fields[] = {
            {"user name", youtube->usernameView()},
            {"password", youtube->passwordView()},
            {"title", youtube->titleView()},
            {"description", youtube->descriptionView()},
        };
        for (const auto& [name, field] : fields) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(field);
            EXPECT_EQ(field->superview(), youtube.get());
            EXPECT_GT(field->frame().size.width, 100);
            // Only the origin is checked against the form's bounds; the frame is in the form's
            // coordinates because the form is the field's superview.
            EXPECT_TRUE(formBounds.contains(field->frame().origin));
        }
        EXPECT_TRUE(youtube->passwordView()->isSecureTextEntry());
        EXPECT_FALSE(youtube->usernameView()->isSecureTextEntry());
        EXPECT_FALSE(youtube->titleView()->isSecureTextEntry());
        EXPECT_TRUE(youtube->descriptionView()->isEditable());
        EXPECT_TRUE(facebook->titleView());
        EXPECT_TRUE(facebook->descriptionView()->isEditable());
        EXPECT_EQ(facebook->descriptionView()->superview(), facebook.get());
        // The keyboard-hiding button lies under the fields.
        EXPECT_EQ(youtube->subviews().front(), youtube->hideKeyboardButton());
        EXPECT_EQ(facebook->subviews().front(), facebook->hideKeyboardButton());
    }
}

// Typed through the script driver: each field gets its own text, the password shows as dots, return
// closes the keyboard, and the login is stored (the password in the credential store, not the archive).
TEST_F(ShareFormsTest, TypingIntoTheUploadFormStoresTheLogin)
{
    show("tablet");
    showForm(youtube);
    // Emptied first so the typed text is the whole expected title.
    youtube->titleView()->setText("");
    platform::Point user = centreOf(*youtube->usernameView());
    platform::Point password = centreOf(*youtube->passwordView());
    platform::Point title = centreOf(*youtube->titleView());
    platform::Point description = centreOf(*youtube->descriptionView());
    // Builds one script line; std::to_string of a double gives six decimals, e.g. "at 0.100000 tap
    // 160 115".
    auto at = [](double t, const std::string& rest) { return "at " + std::to_string(t) + " " + rest + "\n"; };
    auto tapAt = [&](double t, platform::Point p) {
        return at(t, "tap " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)));
    };
    // Each tap comes 0.2 s before its typing; return at 0.8 s ends the password, while return at
    // 1.7 s in the description adds a newline; 2.5 s covers the last command at 1.8 s.
    runScript(tapAt(0.1, user) + at(0.3, "type walter w") + tapAt(0.5, password) + at(0.7, "type s3cr3t")
            + at(0.8, "key return") + tapAt(1.0, title) + at(1.2, "type Dog sings") + tapAt(1.4, description)
            + at(1.6, "type A song") + at(1.7, "key return") + at(1.8, "type second line"),
        2.5);
    EXPECT_EQ(youtube->usernameView()->text(), "walter w");
    EXPECT_EQ(youtube->passwordView()->text(), "s3cr3t");
    // The shown form of the password must not contain the typed password.
    EXPECT_EQ(youtube->passwordView()->displayText().find("s3cr3t"), std::string::npos);
    EXPECT_FALSE(youtube->passwordView()->isFirstResponder()) << "return closed the keyboard";
    EXPECT_EQ(youtube->titleView()->text(), "Dog sings");
    EXPECT_EQ(youtube->descriptionView()->text(), "A song\nsecond line");

    // The hiding button takes the keyboard away; the share button stores the login and hands over.
    youtube->hideKeyboardButton()->sendActionsForControlEvent(platform::ControlEvent::TouchUpInside);
    EXPECT_FALSE(youtube->descriptionView()->isFirstResponder());
    youtube->shareButton()->sendActionsForControlEvent(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"upload"});
    // Read back only after the share button, which stores the login as it hands over.
    std::shared_ptr<UserCredentials> stored = UserCredentials::loadStoredLogin();
    EXPECT_EQ(stored->username(), "walter w");
    EXPECT_EQ(stored->password(), "s3cr3t");

    // A new form offers the stored login.
    SceneLayout layout = SceneLayout::named("ShareMainViewIpad");
    // A second form from the same layout; its fields are checked after setParams.
    auto again = std::make_shared<YouTubeUpload>(layout);
    parent->addSubview(again);
    again->setParams(parent);
    EXPECT_EQ(again->usernameView()->text(), "walter w");
    EXPECT_EQ(again->passwordView()->text(), "s3cr3t");
}

// Without a stored login the fields are empty; a missing user name, password or title (blanks and tabs
// do not count) warns, tells the delegate, and stores nothing.
TEST_F(ShareFormsTest, TheUploadFormWantsUserNamePasswordAndTitle)
{
    show("phone");
    showForm(youtube);
    // The store is empty for this test, so both login fields start blank.
    EXPECT_EQ(youtube->usernameView()->text(), "");
    EXPECT_EQ(youtube->passwordView()->text(), "");
    EXPECT_EQ(youtube->labelProgress()->text(), "");
    EXPECT_FALSE(youtube->shareButton()->isHidden());
    EXPECT_FALSE(youtube->closeButton()->isHidden());
    struct Row {
        const char* user;
        const char* password;
        const char* title;
        const char* warning;
    };
    // The first missing field decides the warning: the second row has all three blank yet warns
    // about the user name, so the user name is checked before the password and the password before
    // the title.
    const Row rows[] = {
        {"", "pw", "t", "You have to enter your YouTube username"},
        {" \t ", "", "", "You have to enter your YouTube username"},
        {"u", "\t", "t", "You have to enter your YouTube password"},
        {"u", "pw", "  ", "Enter video title"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.warning);
        delegate.calls.clear();
        youtube->usernameView()->setText(row.user);
        youtube->passwordView()->setText(row.password);
        youtube->titleView()->setText(row.title);
        // Called directly rather than through the share button.
        youtube->shareVideo();
        std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Warning");
        EXPECT_EQ(alert->message(), row.warning);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
        // Dismissed before the next row, so visibleAlert finds only that row's alert.
        alert->dismissWithClickedButtonIndex(0, false);
        EXPECT_EQ(delegate.calls, std::vector<std::string>{"error view"});
        // No archive after any refusal: nothing was stored.
        EXPECT_FALSE(platform::Files::exists(UserCredentials::archivePath()));
    }
    // Surrounding blanks are allowed; the login is kept as typed.
    youtube->usernameView()->setText(" u ");
    youtube->passwordView()->setText("pw");
    youtube->titleView()->setText("t");
    delegate.calls.clear();
    youtube->shareVideo();
    EXPECT_FALSE(platform::AlertView::visibleAlert());
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"upload"});
    // Blanks around the user name are kept in what is stored.
    EXPECT_EQ(UserCredentials::loadStoredLogin()->username(), " u ");

    // The social form is shared with its fields as show left them and still hands over.
    facebook->shareVideo();
    EXPECT_EQ(delegate.calls.back(), "social upload");
}

// Every view of the share screen stands on an opaque panel: inside it nothing of what lies behind shows, on
// either device kind.
TEST_F(ShareFormsTest, EveryPanelHidesWhatLiesBehindIt)
{
    for (const char* device : {"tablet", "phone"}) {
        SCOPED_TRACE(device);
        show(device);
        SceneLayout layout = SceneLayout::named(
            std::string(device) == "tablet" ? "ShareMainViewIpad" : "ShareMainView");
        // Seven panels, each shown alone on the parent.
        const std::vector<std::shared_ptr<platform::View>> panels = {youtube, facebook,
            std::make_shared<ConvertingVideoView>(layout), std::make_shared<YouTubeUploadProgress>(layout),
            std::make_shared<FacebookUpload>(layout), std::make_shared<YouTubeUploadFinished>(layout),
            std::make_shared<FacebookUploadFinished>(layout)};
        for (const std::shared_ptr<platform::View>& panel : panels) {
            parent->addSubview(panel);
            std::vector<std::shared_ptr<platform::Image>> shots;
            // Three background colours; any pixel that differs between the three shots lets the
            // background through.
            for (platform::Color colour :
                {platform::Color::white(), platform::Color::rgba8(255, 0, 0), platform::Color::black()}) {
                parent->setBackgroundColor(colour);
                shots.push_back(window->snapshot());
            }
            // Inside the panel, clear of its rounded corners.
            platform::Rect r = panel->convertRectToView(panel->bounds(), nullptr);
            double scale = platform::Screen::main().scale();
            int seeThrough = 0;
            // 14 points are left out on each side and points become pixels by the screen scale: at
            // scale 2 a panel from 10 to 310 points is checked over pixels 48 to 591.
            for (int y = int((r.minY() + 14) * scale); y < int((r.maxY() - 14) * scale); ++y)
                for (int x = int((r.minX() + 14) * scale); x < int((r.maxX() - 14) * scale); ++x)
                    seeThrough += shots[0]->pixelAt(x, y) != shots[1]->pixelAt(x, y)
                        || shots[0]->pixelAt(x, y) != shots[2]->pixelAt(x, y);
            EXPECT_EQ(seeThrough, 0) << r.minX() << " " << r.minY() << " " << r.width() << " " << r.height();
            panel->removeFromSuperview();
        }
    }
}

// Each progress view's line of text stands centred over its bar, the uploads' as the conversion's, on either
// device kind.
TEST_F(ShareFormsTest, EveryProgressLineIsCentredOverItsBar)
{
    // "phone-retina" checks the conversion from pixels to points at a scale above 1.
    for (const char* device : {"tablet", "phone", "phone-retina"}) {
        SCOPED_TRACE(device);
        show(device);
        SceneLayout layout = SceneLayout::named(
            std::string(device) == "tablet" ? "ShareMainViewIpad" : "ShareMainView");
        auto converting = std::make_shared<ConvertingVideoView>(layout);
        auto video = std::make_shared<YouTubeUploadProgress>(layout);
        auto social = std::make_shared<FacebookUpload>(layout);
        struct Line {
            std::shared_ptr<platform::View> panel;
            std::shared_ptr<platform::Label> label;
            std::shared_ptr<platform::ProgressView> bar;
            const char* text;
        };
        // The last row puts a shorter text on the social label, so centring is checked for a
        // second width.
        const Line lines[] = {
            {converting, converting->labelConvertingVideo(), converting->progressViewConvert(), "Converting video..."},
            {video, video->labelUpload(), video->progressView(), "Uploading video..."},
            {social, social->facebookProgressLabel(), social->progressViewFacebookUpload(), "Uploading video..."},
            {social, social->facebookProgressLabel(), social->progressViewFacebookUpload(), "Working..."},
        };
        double scale = platform::Screen::main().scale();
        for (const auto& [panel, label, bar, text] : lines) {
            SCOPED_TRACE(text);
            parent->addSubview(panel);
            label->setText("");
            // With the label empty, every pixel that differs once the text is set is the text's
            // ink.
            std::shared_ptr<platform::Image> bare = window->snapshot();
            label->setText(text);
            std::shared_ptr<platform::Image> shown = window->snapshot();
            // The text's ink, in points across the window.
            double x0 = 1e9, x1 = -1;
            for (int y = 0; y < shown->pixelHeight(); ++y)
                for (int x = 0; x < shown->pixelWidth(); ++x)
                    if (shown->pixelAt(x, y) != bare->pixelAt(x, y))
                        x0 = std::min(x0, x / scale), x1 = std::max(x1, (x + 1) / scale);
            ASSERT_GT(x1, x0);
            platform::Rect under = bar->convertRectToView(bar->bounds(), nullptr);
            // The middle of the ink may sit up to 2 points from the middle of the bar.
            EXPECT_NEAR((x0 + x1) / 2, under.center().x, 2.0) << "ink from " << x0 << " to " << x1;
            panel->removeFromSuperview();
        }
    }
}

// On phones editing the title or the description slides the screen up (after 0.2 s, over 0.4 s) by the
// form's distance; ending the editing brings it back (over 0.3 s); a screen already up moves no further.
// Tablets never move.
TEST_F(ShareFormsTest, PhoneFormsSlideWhileALowerFieldIsEdited)
{
    struct Row {
        const char* form;
        bool description;
        double offset;
    };
    // Per form and field, the distance the parent moves up; the description always moves further
    // than the title of the same form.
    const Row rows[] = {
        {"upload", false, 50},
        {"upload", true, 190},
        {"social", false, 30},
        {"social", true, 170},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.form) + (row.description ? " description" : " title"));
        show("phone");
        const bool upload = std::string(row.form) == "upload";
        // The cast gives both branches one type: youtube and facebook are shared pointers to
        // different classes.
        showForm(upload ? std::static_pointer_cast<platform::View>(youtube) : facebook);
        // Both forms are used through ShareFormView, whose editing callbacks are called directly
        // below.
        ShareFormView& form = upload ? static_cast<ShareFormView&>(*youtube) : *facebook;
        // Calls the editing callback itself instead of tapping, so only the form's slide logic is
        // exercised.
        auto begin = [&] {
            if (row.description)
                form.textViewDidBeginEditing(upload ? *youtube->descriptionView() : *facebook->descriptionView());
            else
                form.textFieldDidBeginEditing(upload ? *youtube->titleView() : *facebook->titleView());
        };
        begin();
        RunLoop::main().runFor(0.19);
        EXPECT_EQ(parentY(), 0) << "the slide waits 0.2 s";
        // 0.19 + 0.42 = 0.61 s, past the 0.2 s delay plus the 0.4 s slide, so the parent has
        // reached its final place.
        RunLoop::main().runFor(0.42);
        EXPECT_DOUBLE_EQ(parentY(), -row.offset);
        // A second begin while the screen is up.
        begin();
        RunLoop::main().runFor(1.0);
        EXPECT_DOUBLE_EQ(parentY(), -row.offset) << "already up";
        if (row.description)
            form.textViewDidEndEditing(upload ? *youtube->descriptionView() : *facebook->descriptionView());
        else
            form.textFieldDidEndEditing(upload ? *youtube->titleView() : *facebook->titleView());
        // 0.31 s covers the 0.3 s return.
        RunLoop::main().runFor(0.31);
        EXPECT_EQ(parentY(), 0);
    }

    // From the title straight to the description: the screen settles at the description's distance.
    show("phone");
    showForm(youtube);
    platform::Point title = centreOf(*youtube->titleView());
    // A real tap through the driver: tapped at 0.1 s, the slide ends near 0.7 s, inside the 1.0 s
    // run.
    runScript("at 0.1 tap " + std::to_string(int(title.x)) + " " + std::to_string(int(title.y)) + "\n", 1.0);
    EXPECT_DOUBLE_EQ(parentY(), -50);
    // Focus moves to the description without ending the title, and the parent goes from -50 to
    // -190.
    youtube->descriptionView()->becomeFirstResponder();
    RunLoop::main().runFor(1.0);
    EXPECT_DOUBLE_EQ(parentY(), -190);
    // Closing the keyboard brings the parent back to 0 within 0.5 s.
    youtube->closeKeyboardVideo();
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(parentY(), 0);
    // The user name and password leave the screen where it is.
    youtube->usernameView()->becomeFirstResponder();
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(parentY(), 0);

    // On the tablet both callbacks are made, one after the other, and the parent stays at 0.
    show("tablet");
    showForm(youtube);
    youtube->textViewDidBeginEditing(*youtube->descriptionView());
    youtube->textFieldDidBeginEditing(*youtube->titleView());
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(parentY(), 0);
}

} // namespace
