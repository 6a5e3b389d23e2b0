// gallery OUT [--device NAME] [--only TEXT]
//
// Drives the app through every screen on each device kind (kDeviceKinds), as a user would (taps, typing, a spoken
// sentence, --script screenshots), against the loopback content server and fake desktop programs of the tests (a run
// without network or disk room in a namespace of its own), and writes the screenshots under OUT/<device>/
// with one contact sheet per device (OUT/<device>.png). --only runs the scenes whose name holds TEXT (the
// pictures of the others stay as they were). Any other argument, an unknown device, an option without its value or
// given twice, or a TEXT no scene's name holds ends it with status 2 and the reason, before anything runs.

#include "ContactSheet.h"

#include "Classes/Engine/SpokenUtterance.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/DeviceKind.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Printable.h"
#include "Support/AppProcess.h"
#include "Support/DesktopHandlers.h"
#include "Support/EarlierPlayer.h"
#include "Support/FakeContentServer.h"
#include "Support/FakePrograms.h"
#include "Support/ScreenPlaces.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using P = Place;
using Device = ScreenPlaces;

// The store's confirm dialog for the all-tubes refill: its button `index` (0 "Cancel", 1 "Buy").
P confirmAllTubes(const Device& device, int index)
{
    TavPurchasePacks packs(device.tablet ? TavPurchasePacks::DeviceKind::Tablet : TavPurchasePacks::DeviceKind::Phone,
        TavPurchasePacks::ProductPrefixes{}, std::nullopt);
    return device.confirmPurchase(packs.getPurchaseIdentifier(PurchasePacks::kTypeAllTubes).value_or(""), index);
}

P buyAllTubes(const Device& device) { return confirmAllTubes(device, 1); }

// A --script file being written, its screenshots numbered in the order of the whole device's gallery.
class Script {
public:
    Script(fs::path folder, std::string prefix, int& counter, std::vector<gallery::Shot>& shots)
        : m_folder(std::move(folder))
        , m_prefix(std::move(prefix))
        , m_counter(counter)
        , m_shots(shots)
    {
    }
    Script& tap(double t, P p)
    {
        m_text << "at " << t << " tap " << str(p) << "\n";
        return *this;
    }
    Script& drag(double t, P a, P b, double seconds)
    {
        m_text << "at " << t << " drag " << str(a) << " " << str(b) << " " << seconds << "\n";
        return *this;
    }
    Script& type(double t, const std::string& text)
    {
        m_text << "at " << t << " type " << text << "\n";
        return *this;
    }
    Script& key(double t, const std::string& name)
    {
        m_text << "at " << t << " key " << name << "\n";
        return *this;
    }
    Script& shot(double t, const std::string& name)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", ++m_counter);
        fs::path file = m_folder / (m_prefix + number + "-" + name + ".png");
        m_shots.push_back({name, file});
        m_text << "at " << t << " screenshot " << file.string() << "\n";
        return *this;
    }
    std::string text() const { return m_text.str(); }

private:
    fs::path m_folder;
    std::string m_prefix;
    int& m_counter;
    std::vector<gallery::Shot>& m_shots;
    std::ostringstream m_text;
};

// How one run of the app is started, beyond its home and script.
struct RunOptions {
    std::string more = {}; // further options of the app
    fs::path microphone = {}; // what the capture device hears: quiet.wav unless set, "none" for no device
    std::string prefix = {}; // what the command line starts with: a sandbox (offline, a small disk), variables
    bool realTime = false; // the wall's clock: replies that take their time are seen taking it
};

// Whether this machine lets an unprivileged sandbox have namespaces of its own (a network without a route, a
// small disk); without them those pictures show the screens of a working machine.
bool sandboxesWork()
{
    static const bool work = std::system("unshare -rnm true >/dev/null 2>&1") == 0;
    return work;
}

// A machine without a network: the run has only its own loopback interface, which is down.
std::string offline()
{
    if (!sandboxesWork())
        std::fprintf(stderr, "gallery: no network namespace here; the offline pictures show a connected machine\n");
    return sandboxesWork() ? "unshare -rn " : "";
}

// A disk of `kilobytes` at `folder` (made if missing) for the run: what is written there beyond it fails.
std::string smallDisk(const fs::path& folder, int kilobytes)
{
    fs::create_directories(folder);
    if (!sandboxesWork()) {
        std::fprintf(stderr, "gallery: no mount namespace here; the full-disk pictures show a roomy disk\n");
        return "";
    }
    return "unshare -rm sh -c 'mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs \"$0\" && exec \"$@\"' '"
        + folder.string() + "' ";
}

std::vector<int16_t> silence(double seconds) { return std::vector<int16_t>(size_t(11025 * seconds), 0); }

void writeWav(const fs::path& path, const std::vector<int16_t>& samples)
{
    std::unique_ptr<platform::WavWriter> writer;
    if (platform::WavWriter::create(path.string(), platform::AudioStreamDescription::deviceFormat(), writer) != 0)
        return;
    writer->append(samples.data(), samples.size() * sizeof(int16_t));
    writer->finish();
}

// Runs the app in homes under `work` and keeps the screenshots of one device kind.
class Gallery {
public:
    Gallery(Device device, fs::path out, fs::path work, fakecontent::FakeContentServer& server)
        : m_device(std::move(device))
        , m_folder(out / m_device.name)
        , m_work(std::move(work))
        , m_server(server)
    {
        fs::create_directories(m_folder);
        fs::create_directories(m_work);
        writeWav(m_work / "quiet.wav", silence(120));
    }

    const Device& device() const { return m_device; }
    const std::vector<gallery::Shot>& shots() const { return m_shots; }
    Script script() { return Script(m_folder, m_prefix, m_counter, m_shots); }

    // Pictures are named "<scene>-<shot>-<name>.png", so that one scene can be taken again alone: its old
    // pictures go first.
    void beginScene(int index)
    {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d-", index);
        m_prefix = prefix;
        m_counter = 0;
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (entry.path().filename().string().rfind(m_prefix, 0) == 0)
                fs::remove(entry.path());
    }

    // A fresh home, with these settings (and the content server's address when `server`), of a player who had
    // the first-run reward long ago: its bubble would stand over every scene's first seconds.
    fs::path home(const std::string& name, json settings = json::object(), bool server = false)
    {
        fs::path home = m_work / name;
        fs::remove_all(home);
        fs::create_directories(home);
        saveEarlierPlayersStatus(home);
        if (server)
            settings["contentServerHost"] = m_server.url("");
        std::ofstream(home / "settings.json") << settings.dump();
        return home;
    }

    void run(const fs::path& home, const Script& script, double quitAfter, const RunOptions& options = {})
    {
        fs::path scriptFile = home.parent_path() / (home.filename().string() + "-script.txt");
        std::ofstream(scriptFile) << script.text();
        fs::path mic = options.microphone.empty() ? m_work / "quiet.wav" : options.microphone;
        std::ostringstream command;
        command << options.prefix << "'" << TAVRIN_BINARY << "' --offscreen "
                << (options.realTime ? "" : "--virtual-time ") << "--device " << m_device.name << " --home '"
                << home.string() << "' --resources '" << TAVRIN_RESOURCES << "' "
                << (mic == "none" ? std::string("--audio-in none") : "--audio-in '" + mic.string() + "'")
                << " --audio-out none --script '" << scriptFile.string() << "' --quit-after " << quitAfter << " "
                << options.more << " >/dev/null 2>'"
                << (home.parent_path() / (home.filename().string() + "-stderr.txt")).string() << "'";
        int code = apptest::runApp(command.str(), home.parent_path() / (home.filename().string() + "-sanitizer"));
        if (code != 0)
            std::fprintf(stderr, "gallery: %s: the app ended with %d (%s)\n", m_device.name.c_str(), code,
                home.filename().c_str());
    }

private:
    Device m_device;
    fs::path m_folder;
    fs::path m_work;
    fakecontent::FakeContentServer& m_server;
    std::string m_prefix;
    int m_counter = 0;
    std::vector<gallery::Shot> m_shots;
};

using Config = fakecontent::FakeContentServer::Config;

// The room as it opens, and the alerts and bubbles that can greet the user there.
void roomScenes(Gallery& g, fakecontent::FakeContentServer&)
{
    Script s = g.script();
    s.shot(2.5, "room");
    g.run(g.home("room"), s, 3);

    Script mic = g.script();
    mic.shot(1.5, "no-microphone");
    g.run(g.home("no-microphone"), mic, 2, {.microphone = "none"});

    Script push = g.script();
    push.shot(2.5, "reward-bubble-room");
    g.run(g.home("reward-bubble"), push, 3, {.more = "--push-launch"});
}

// Every zone and button of the room, each animation caught in the middle.
void zoneScenes(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    double t = 1;
    // Each animation caught 0.7 s in, or when told, earlier (the leg pokes' "!" shows in their first frames).
    auto tapZone = [&](const std::string& zone, const std::string& name, double hold = 4, double at = 0.7) {
        s.tap(t, d.zone(zone)).shot(t + at, name);
        t += hold;
    };
    // The swing zone's right edge, where a held picture swings widest, still on the screen.
    const json& zoneFrame = d.scene["zones"]["picture"];
    double right = zoneFrame[0].get<double>() + zoneFrame[2].get<double>() - 1;
    P picture = d.zone("picture");
    // Reading: the paper, the picture, the legs (the third touch within 15 s folds the paper).
    tapZone("readingMode", "poke-newspaper");
    // The picture breaks and comes back; while the dog then holds still, it is dragged to the swing zone's edge
    // and let go, and swings back.
    s.tap(t, d.zone("pictureRect")).shot(t + 0.7, "picture-break-reading");
    s.drag(t + 2.3, picture, {right, picture.y}, 0.8).shot(t + 3.25, "swing-reading");
    t += 7;
    // The kick shows in the animation's first frames.
    tapZone("leftLeg", "newspaper-leg", 4, 0.2);
    tapZone("rightLeg", "newspaper-fold", 5);
    // Normal mode.
    tapZone("head", "poke-head");
    tapZone("stomach", "poke-belly");
    tapZone("leftArm", "poke-left-arm");
    tapZone("rightArm", "poke-right-arm");
    tapZone("leftLeg", "poke-left-leg", 4, 0.3);
    tapZone("rightLeg", "poke-right-leg", 4, 0.3);
    tapZone("pictureRect", "picture-break", 5);
    P head = d.zone("head");
    s.drag(t, {head.x - 40, head.y}, {head.x + 40, head.y}, 0.4).shot(t + 0.7, "slap");
    t += 4;
    P belly = d.zone("stomach");
    s.drag(t, {belly.x - 30, belly.y}, {belly.x + 30, belly.y + 10}, 1.2).shot(t + 1.0, "tickle");
    t += 5;
    s.drag(t, {picture.x - 20, picture.y}, {picture.x + 25, picture.y + 5}, 1.0).shot(t + 0.8, "swing");
    t += 4;
    // Held at the swing zone's right edge: the widest swing.
    s.drag(t, picture, {right, picture.y}, 1.0).shot(t + 0.95, "swing-widest");
    t += 4;
    s.tap(t, d.button("drink")).shot(t + 2.5, "drink");
    t += 10;
    s.tap(t, d.button("eat")).shot(t + 2.5, "eat");
    t += 10;
    s.tap(t, d.button("burp")).shot(t + 1.0, "burp");
    t += 6;
    // Caught in the first burst of rings (the bell pauses between two bursts).
    s.tap(t, d.button("telephone")).shot(t + 0.5, "phone-ring").shot(t + 4.0, "phone-answer");
    t += 12;
    tapZone("newsPaper", "newspaper-open");
    g.run(g.home("zones"), s, t + 1);
}

// A sentence spoken to the dog once he has put his paper down: he listens, then answers.
void answerScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    fs::path folder = g.home("answer-voice");
    std::string error;
    spoken::Utterance u = spoken::make(folder, "Hello doggy, how are you today", 50, error, 0.4, 11.0, 4.0);
    if (u.stream.empty()) {
        std::fprintf(stderr, "gallery: no spoken sentence (%s)\n", error.c_str());
        return;
    }
    writeWav(folder / "speech.wav", u.stream);
    double end = double(u.voiceEnd) / spoken::kRate;
    Script s = g.script();
    s.tap(0.5, d.button("drink")).shot(11.5, "listening").shot(end + 1.0, "answer");
    g.run(g.home("answer"), s, end + 2, {.microphone = folder / "speech.wav"});
}

// Recording to the end: the blinking button, the countdown from 35 s, the share sheet at 45 s, and its replay.
void recordingScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    s.tap(1, d.record())
        .shot(3, "recording")
        .shot(37.3, "countdown")
        .shot(45.7, "countdown-end")
        .shot(48, "share-sheet");
    s.tap(49, d.shareChoice("Play")).shot(51, "replay");
    g.run(g.home("recording"), s, 52);
}

// A recording of `seconds` from 1 s on, ending in the share sheet.
Script& recordFor(Script& s, const Device& d, double seconds)
{
    return s.tap(1, d.record()).tap(1 + seconds, d.record());
}

// A short recording ending in the share sheet at 4 s.
Script& recordShort(Script& s, const Device& d) { return recordFor(s, d, 2); }

P okButton(const Device& d, const std::string& title, const std::string& message)
{
    return d.alertButton(title, message, "OK", {}, 0);
}

// The desktop's mail program refuses the mail with this message (the fake xdg-email reads it).
std::string mailRefused() { return "GALLERY_MAIL_ERROR='xdg-email: no method available for opening mailto:' "; }

void photosScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    // The conversion under way. A phone shows it at once. A tablet's sheet slides in for 0.4 s, longer than the
    // conversion shows in virtual time (where it takes no time at all), so there it is taken on the wall's clock,
    // of a recording of 20 s, whose conversion lasts past the slide.
    if (d.tablet) {
        Script converting = g.script();
        recordFor(converting, d, 20).tap(22, d.shareChoice("Save to Photos")).shot(22.55, "converting");
        g.run(g.home("photos-converting"), converting, 23, {.realTime = true});
    }
    Script s = g.script();
    if (!d.tablet)
        s.shot(4.3, "converting");
    recordShort(s, d).tap(4, d.shareChoice("Save to Photos")).shot(8, "saved-to-photos");
    s.tap(9, okButton(d, "", "Your video was saved to Photos.")).shot(10, "rate-dialog");
    s.tap(11, d.alertButton("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, 1))
        .shot(11.2, "rate-without-store");
    g.run(g.home("photos"), s, 13);

    // The videos folder on a full disk: the copy into the album fails.
    Script full = g.script();
    recordShort(full, d).tap(4, d.shareChoice("Save to Photos")).shot(8, "cannot-save-to-photos");
    fs::path home = g.home("photos-full");
    fs::path videos = home / "Videos";
    g.run(home, full, 9, {.prefix = "GALLERY_VIDEOS='" + videos.string() + "' " + smallDisk(videos, 16)});

    // No room for the video's work files: the conversion fails.
    Script room = g.script();
    recordShort(room, d).tap(4, d.shareChoice("Save to Photos")).shot(8, "converting-failed");
    home = g.home("photos-no-room");
    g.run(home, room, 9, {.prefix = smallDisk(home / "Documents" / "AR", 32)});
}

void mailScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    recordShort(s, d)
        .tap(4, d.shareChoice("Send via E-Mail"))
        .shot(6, "mail-composer")
        .tap(7, d.mailSend())
        .shot(8, "mail-sent");
    g.run(g.home("mail"), s, 9);

    Script refused = g.script();
    recordShort(refused, d).tap(4, d.shareChoice("Send via E-Mail")).tap(7, d.mailSend()).shot(8, "mail-not-sent");
    g.run(g.home("mail-refused"), refused, 9, {.prefix = mailRefused()});

    Script none = g.script();
    recordShort(none, d).tap(4, d.shareChoice("Send via E-Mail")).shot(7, "no-mail-client");
    g.run(g.home("mail-none", {{"mailEnabled", false}}), none, 8);
}

// The social service's settings: its app id, sign-on and methods at the fake.
json socialSettings(fakecontent::FakeContentServer& server)
{
    return {{"socialAppId", "4242"}, {"socialAuthorizeURL", server.url("/oauth")}, {"socialRestURL", server.url("")}};
}

// A run that comes back from the social service's sign-on in the browser (the run before left for it).
RunOptions signOnReturn(RunOptions options = {})
{
    options.more += " --open-url 'fb4242://authorize#access_token=GALLERY&expires_in=3600'";
    return options;
}

// The desktop's data folder beside a home, where the sign-on's return address is registered.
class DesktopData {
public:
    explicit DesktopData(const fs::path& home)
    {
        ::setenv("XDG_DATA_HOME", (home.parent_path() / (home.filename().string() + "-xdg")).c_str(), 1);
    }
    ~DesktopData() { ::unsetenv("XDG_DATA_HOME"); }
};

void youtubeScene(Gallery& g, fakecontent::FakeContentServer& server)
{
    const Device& d = g.device();
    json settings = {{"videoServiceUploadURL", server.url("/video/uploads")},
        {"videoServiceLoginURL", server.url("/video/login")}};
    P share = d.shareElement("youtubeupload/shareButton");
    Script s = g.script();
    recordShort(s, d).tap(4, d.shareChoice("Upload to YouTube")).shot(5.5, "youtube-form-empty");
    s.tap(6, d.shareElement("youtubeupload/usernameView")).type(6.2, "gallery.user");
    s.tap(6.5, d.shareElement("youtubeupload/passwordView")).type(6.7, "secret");
    s.tap(7, d.shareElement("youtubeupload/descriptionView")).type(7.2, "My dog reads the paper");
    s.shot(7.5, "youtube-form");
    // A tap in the gap below the description field, on no field or button, closes the keyboard, and a phone's
    // form slides back down. The point itself is what matters here, so it is written out.
    if (!d.tablet)
        s.tap(7.6, {160, 175});
    // The service is busy at first: the client tries again a second later, meanwhile the progress shows.
    s.tap(8, share).shot(8.6, "youtube-progress");
    s.shot(10, "youtube-finished-rate");
    s.tap(11, d.alertButton("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, 0))
        .shot(12, "youtube-finished");

    // Without the service's settings.
    Script bare = g.script();
    recordShort(bare, d).tap(4, d.shareChoice("Upload to YouTube")).shot(4.2, "youtube-not-set-up");

    s.tap(12.5, d.shareElement("uploadYouTubeFinished/buttonSendViaEmail")).shot(14, "youtube-send-via-email");
    server.setBusyUploads(1);
    g.run(g.home("youtube", settings), s, 15);
    server.setBusyUploads(0);
    g.run(g.home("youtube-bare"), bare, 5);

    // The form's warnings, one field after another, then a password the service refuses.
    Script w = g.script();
    recordShort(w, d).tap(4, d.shareChoice("Upload to YouTube")).tap(6, share).shot(6.5, "youtube-warning-username");
    w.tap(7, okButton(d, "Warning", "You have to enter your YouTube username"));
    w.tap(7.5, d.shareElement("youtubeupload/usernameView")).type(7.7, "gallery.user").key(7.8, "return");
    w.tap(8.5, share).shot(9, "youtube-warning-password");
    w.tap(9.5, okButton(d, "Warning", "You have to enter your YouTube password"));
    w.tap(10, d.shareElement("youtubeupload/passwordView")).type(10.2, "wrong").key(10.3, "return");
    w.tap(10.6, d.shareElement("youtubeupload/titleView"));
    for (int i = 0; i < 6; ++i)
        w.key(10.8 + 0.05 * i, "backspace");
    w.key(11.2, "return").tap(12, share).shot(12.5, "youtube-warning-title");
    w.tap(13, okButton(d, "Warning", "Enter video title"));
    w.tap(13.5, d.shareElement("youtubeupload/titleView")).type(13.7, "Tavrin").key(13.8, "return");
    w.tap(14.5, share).shot(15, "youtube-wrong-password");
    g.run(g.home("youtube-warnings", settings), w, 16);

    // After an upload, the link goes to the social service: its sign-on leaves for the browser, whose
    // return shows what will be posted. (Shared, the finished view is back as it was.)
    json both = socialSettings(server);
    both.update(settings);
    fs::path home = g.home("youtube-social", both);
    DesktopData desktop(home);
    Script leave = g.script();
    recordShort(leave, d).tap(4, d.shareChoice("Upload to YouTube"));
    leave.tap(6, d.shareElement("youtubeupload/usernameView")).type(6.2, "gallery.user");
    leave.tap(6.5, d.shareElement("youtubeupload/passwordView")).type(6.7, "secret").key(6.8, "return");
    leave.tap(8, share);
    leave.tap(11, d.alertButton("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, 0));
    leave.tap(12, d.shareElement("uploadYouTubeFinished/buttonPostToFacebook"));
    g.run(home, leave, 30);
    Script back = g.script();
    back.shot(3, "youtube-post-to-facebook");
    g.run(home, back, 4, signOnReturn());
}

// A social share of a recording of `recording` seconds (chosen at `choice` in the sheet) that signs on in the
// browser and comes back to the comment form, where `back` goes on.
void facebookShare(Gallery& g, const fs::path& home, const Script& back, double quitAfter, RunOptions options = {},
    double recording = 2, std::optional<P> choice = std::nullopt)
{
    DesktopData desktop(home);
    Script leave = g.script();
    recordFor(leave, g.device(), recording)
        .tap(2 + recording, choice.value_or(g.device().shareChoice("Upload to Facebook")));
    g.run(home, leave, 28 + recording);
    g.run(home, back, quitAfter, signOnReturn(std::move(options)));
}

void facebookScene(Gallery& g, fakecontent::FakeContentServer& server)
{
    const Device& d = g.device();
    P upload = d.shareElement("facebookBeforeUploadView/shareButton");
    Script back = g.script();
    back.shot(4, "facebook-form-empty");
    back.tap(4.5, d.shareElement("facebookBeforeUploadView/descriptionView")).type(4.7, "He reads all day!");
    back.shot(5, "facebook-form");
    // As on the video form: a point in the gap below the description field closes a phone's keyboard.
    if (!d.tablet)
        back.tap(5.5, {160, 190});
    // On the wall's clock, while the service takes its time over the upload.
    back.tap(6, upload).shot(6.8, "facebook-progress");
    back.shot(9, "facebook-finished-rate");
    back.tap(10, d.alertButton("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, 0))
        .shot(11, "facebook-finished");
    Script bare = g.script();
    recordShort(bare, d).tap(4, d.shareChoice("Upload to Facebook")).shot(4.1, "facebook-not-set-up");

    server.setMethodReply("video.upload", "", 1.5);
    facebookShare(g, g.home("facebook", socialSettings(server)), back, 12, {.realTime = true});
    server.clearMethodReplies();

    // A video larger than the sockets' buffers (40 s without the AAC encoder: an AVI of whole pictures), which the
    // service leaves unread for a while: meanwhile the upload stands part-way.
    Script held = g.script();
    held.tap(4.5, upload).shot(6, "facebook-progress-part-way");
    json avi = socialSettings(server);
    avi["aacEncoder"] = "off";
    server.setMethodReply("video.upload", "", 0, 3);
    facebookShare(g, g.home("facebook-avi", avi), held, 7, {.realTime = true}, 40,
        d.shareChoice("Upload to Facebook", ScreenPlaces::Video::AVI));
    server.clearMethodReplies();
    g.run(g.home("facebook-bare"), bare, 5);

    // The service's answers that end in an alert: a small upload limit, a failed upload, an expired session.
    const std::pair<const char*, std::string> failures[] = {
        {"facebook.video.getUploadLimits", R"({"size": 1000})"},
        {"video.upload", R"({"error_code": 1, "error_msg": "An unknown error occurred"})"},
        {"video.upload", R"({"error_code": 102, "error_msg": "Session key invalid or no longer valid"})"},
    };
    const char* names[] = {"facebook-upload-limit", "facebook-error-retry", "facebook-session-expired"};
    for (size_t i = 0; i < std::size(failures); ++i) {
        Script s = g.script();
        s.tap(4.5, upload).shot(5.5, names[i]);
        server.setMethodReply(failures[i].first, failures[i].second);
        facebookShare(g, g.home(names[i], socialSettings(server)), s, 6);
        server.clearMethodReplies();
    }

    // With the service's app present (the configuration's like link), a user who is no fan is asked.
    Script fan = g.script();
    fan.tap(4.5, upload).shot(6, "facebook-fan-question");
    server.setConfig(Config::About);
    server.setMethodReply("pages.isFan", "0");
    facebookShare(g, g.home("facebook-fan", socialSettings(server), true), fan, 7);
    server.clearMethodReplies();
    server.setConfig(Config::Quiet);
}

// A player who has `units` in each tube; with `dailyDue`, the last daily check was long ago.
void savePlayersStatus(const fs::path& home, int units, bool dailyDue)
{
    const std::string outer = platform::Paths::configuredHome();
    platform::Paths::setHome(home.string());
    TavStatus status;
    status.setDidGiveInitialReward(true);
    for (int i = 0; i < TavStatus::kTubeCount; ++i) {
        status.giveRewardAtIndex(i, units);
        status.setPendingRewardTubeCount(i, 0);
    }
    if (dailyDue)
        status.setLastRewardTime(0);
    TavStatus::saveStatus(status);
    platform::Paths::setHome(outer);
}

// The lab, the store (its reply takes a second, as across a network) with its confirm dialog, the bought
// units in the lab's bubble, two experiments.
void labScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    s.tap(1.5, d.button("lab")).shot(3, "lab").tap(3.5, d.tube(0)).shot(4.2, "store-loading").shot(5, "store");
    s.tap(5.5, d.storeButton(1)).shot(7, "store-confirm").tap(7.5, buyAllTubes(d)).shot(9.5, "lab-reward-bubble");
    s.tap(10.5, d.bubble()).tap(11.5, d.tube(0)).shot(12.2, "lab-pour").tap(12.5, d.tube(1)).shot(16, "lab-mix");
    s.shot(19, "experiment-gasoline").shot(21, "experiment-gasoline-late");
    s.tap(30, d.tube(2)).tap(31, d.tube(3)).shot(38, "experiment-dragon").shot(40, "experiment-dragon-late");
    s.shot(6.2, "purchase-in-progress");
    g.run(g.home("lab", {{"storeReplyDelay", 1.0}}), s, 45);
}

// The apps grid (shown at the second start, once the configuration is known), then the store offering a
// grid app in place of a refill, and the offer screen; the tell-a-friend mail; a grid with a gift address
// and installed apps, and a store whose refills are each offered as grid apps.
void gridScene(Gallery& g, fakecontent::FakeContentServer& server)
{
    const Device& d = g.device();
    server.setConfig(Config::Grid);
    fs::path home = g.home("grid", json::object(), true);
    g.run(home, g.script(), 3);
    Script s = g.script();
    s.shot(2, "apps-grid").tap(3, d.gridClose()).tap(4.5, d.button("lab")).tap(6.5, d.tube(0));
    s.shot(8, "store-with-offer").tap(8.5, d.storeButton(0)).shot(10.5, "offer");
    g.run(home, s, 11);

    Script tell = g.script();
    tell.tap(2.5, d.gridGift()).shot(4, "tell-a-friend");
    g.run(home, tell, 5);

    server.setConfig(Config::Offers);
    home = g.home("grid-offers", {{"installedApps", {"qzsum", "qzpipe"}}}, true);
    g.run(home, g.script(), 3);
    Script offers = g.script();
    offers.shot(2, "apps-grid-gift-installed").tap(3, d.gridClose()).tap(4.5, d.button("lab")).tap(6.5, d.tube(0));
    offers.shot(8, "store-several-offers").tap(8.5, d.storeButton(1)).shot(10.5, "offer-all-tubes");
    offers.tap(11, d.offerRefresh()).shot(12, "offer-refreshed");
    g.run(home, offers, 13);
    server.setConfig(Config::Quiet);
}

void newsScene(Gallery& g, fakecontent::FakeContentServer& server)
{
    server.setConfig(Config::Quiet);
    server.setNews(true);
    fs::path home = g.home("news", json::object(), true);
    g.run(home, g.script(), 3);
    Script s = g.script();
    s.shot(3, "news");
    g.run(home, s, 4);
    server.setNews(false);
}

// The about screen; the newsletter's question and, with YES, its mail: sent, refused, or no mail program.
void aboutScene(Gallery& g, fakecontent::FakeContentServer& server)
{
    const Device& d = g.device();
    server.setConfig(Config::About);
    Script s = g.script();
    s.tap(2, d.aboutButton()).shot(4, "about").tap(5, d.aboutIcon(2)).shot(6, "newsletter-question");
    s.tap(7, d.alertButton("", "Subscribe to Chumly Newsletter?", "NO", {"YES"}, 0)).tap(8, d.aboutIcon(0));
    s.shot(8.1, "about-facebook-not-set-up");
    g.run(g.home("about", json::object(), true), s, 9);

    json salt = {{"newsletterTokenSalt", "gallery-salt-of-thirty-nine-characters!"}};
    P yes = d.alertButton("", "Subscribe to Chumly Newsletter?", "NO", {"YES"}, 1);
    Script sent = g.script();
    sent.tap(2, d.aboutButton()).tap(5, d.aboutIcon(2)).tap(7, yes).shot(8.5, "newsletter-composer");
    sent.tap(9.5, d.mailSend()).shot(10.5, "newsletter-mail-sent");
    g.run(g.home("about-yes", salt, true), sent, 11);

    Script refused = g.script();
    refused.tap(2, d.aboutButton()).tap(5, d.aboutIcon(2)).tap(7, yes).tap(9.5, d.mailSend());
    refused.shot(10.5, "newsletter-mail-not-sent");
    g.run(g.home("about-refused", salt, true), refused, 11, {.prefix = mailRefused()});

    Script none = g.script();
    none.tap(2, d.aboutButton()).tap(5, d.aboutIcon(2)).tap(7, yes).shot(8, "newsletter-no-mail-client");
    json noMail = salt;
    noMail["mailEnabled"] = false;
    g.run(g.home("about-no-mail", noMail, true), none, 9);
    server.setConfig(Config::Quiet);
}

void houseAdScene(Gallery& g, fakecontent::FakeContentServer& server)
{
    server.setConfig(Config::HouseAd);
    Script s = g.script();
    s.shot(5, "house-ad");
    g.run(g.home("house-ad", json::object(), true), s, 6);
    server.setConfig(Config::Quiet);
}

// Without a network: an upload from the share sheet, and a purchase for an empty tube.
void offlineScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    recordShort(s, d).tap(4, d.shareChoice("Upload to YouTube")).shot(4.5, "upload-offline");
    s.tap(5.5,
        okButton(d, "No internet connection",
            "This video cannot be uploaded because your are currently not connected to the internet. Please "
            "ensure you have an internet connection and retry."));
    s.tap(6.5, d.shareChoice("Close")).tap(8, d.button("lab")).tap(10, d.tube(0)).shot(10.5, "purchase-offline");
    g.run(g.home("offline"), s, 11, {.prefix = offline()});
}

// An unfinished transaction of an earlier run that failed with `code`, delivered when the store opens.
void saveFailedTransaction(const fs::path& home, int code)
{
    fs::create_directories(home / "Library" / "Store");
    json record = {{"id", "gallery-" + std::to_string(code)}, {"productIdentifier", "gallery.refill"}, {"quantity", 1},
        {"state", 2}, {"date", 0.0}, {"errorCode", code}, {"errorDescription", "failed"}};
    std::ofstream(home / "Library" / "Store" / "transactions.json")
        << json{{"unfinished", json::array({record})}, {"completed", json::array()}}.dump();
}

// The store's alerts: payments switched off, a purchase cancelled in the confirm dialog, and the failures
// of earlier purchases (client refused, identifier invalid, device not allowed, any other).
void storeAlertsScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script off = g.script();
    off.tap(1.5, d.button("lab")).tap(3.5, d.tube(0)).shot(4.5, "purchases-disabled");
    g.run(g.home("purchases-off", {{"storePaymentsAllowed", false}}), off, 5);

    Script cancel = g.script();
    cancel.tap(1.5, d.button("lab")).tap(3.5, d.tube(0)).tap(5, d.storeButton(1)).tap(6, confirmAllTubes(d, 0));
    cancel.shot(7, "purchase-cancelled");
    g.run(g.home("purchase-cancelled"), cancel, 8);

    for (int code : {1, 3, 4, 0}) {
        std::string name = "purchase-failed-" + std::to_string(code);
        Script s = g.script();
        s.tap(1.5, d.button("lab")).tap(3.5, d.tube(0)).shot(4.5, name);
        fs::path home = g.home(name);
        saveFailedTransaction(home, code);
        g.run(home, s, 5);
    }
}

// The video share menu and mail of a machine without the AAC encoder: an AVI video, which Photos takes not.
void aviScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    recordShort(s, d)
        .shot(4.5, "share-sheet-avi")
        .tap(5, d.shareChoice("Send via E-Mail", Device::Video::AVI))
        .shot(8, "mail-composer-avi");
    g.run(g.home("avi", {{"aacEncoder", "off"}}), s, 9);
}

// The four experiments the lab scene does not reach: smoke, implode, sparks and explosion.
void experimentsScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    s.tap(1.5, d.button("lab"));
    const std::pair<int, int> pairs[] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}};
    const char* names[] = {"experiment-smoke", "experiment-implode", "experiment-sparks", "experiment-explosion"};
    double t = 3.5;
    for (size_t i = 0; i < std::size(pairs); ++i, t += 20)
        s.tap(t, d.tube(pairs[i].first)).tap(t + 1, d.tube(pairs[i].second)).shot(t + 8, names[i]);
    fs::path home = g.home("experiments");
    savePlayersStatus(home, 5, false);
    g.run(home, s, t);
}

// A player back after a day: the daily pack's bubble.
void dailyScene(Gallery& g, fakecontent::FakeContentServer&)
{
    Script s = g.script();
    s.shot(2.5, "daily-reward-bubble");
    fs::path home = g.home("daily");
    savePlayersStatus(home, 0, true);
    g.run(home, s, 3);
}

// Every device kind's name, in the table's order.
std::vector<std::string> allDevices()
{
    std::vector<std::string> names;
    for (const platform::DeviceKind& kind : platform::kDeviceKinds)
        names.emplace_back(kind.name);
    return names;
}

std::string usage() { return "usage: gallery OUT [--device " + platform::deviceKindNames("|") + "] [--only TEXT]"; }

// What the command line asks for.
struct Request {
    fs::path out;
    std::vector<std::string> devices = allDevices();
    std::string only; // the scenes whose name holds it; all when empty
};

// The request, or nothing and the reason: a mistyped option or device would otherwise take every device or run
// no scene at all, minutes later.
std::optional<Request> parseArguments(const std::vector<std::string>& arguments,
    const std::vector<std::string>& sceneNames, std::string& reason)
{
    if (arguments.empty() || arguments[0].empty() || arguments[0].rfind("--", 0) == 0) {
        reason = "no output folder";
        return std::nullopt;
    }
    Request request;
    request.out = fs::absolute(arguments[0]);
    const std::vector<std::string> devices = request.devices;
    std::vector<std::string> given;
    for (size_t i = 1; i < arguments.size(); i += 2) {
        const std::string& option = arguments[i];
        if (option != "--device" && option != "--only") {
            reason = "unknown argument " + platform::quoted(option, 200);
            return std::nullopt;
        }
        // A second one would silently take the place of the first.
        if (std::find(given.begin(), given.end(), option) != given.end()) {
            reason = platform::quoted(option, 200) + " given twice";
            return std::nullopt;
        }
        given.push_back(option);
        if (i + 1 == arguments.size() || arguments[i + 1].rfind("--", 0) == 0) {
            reason = platform::quoted(option, 200) + " needs a value";
            return std::nullopt;
        }
        const std::string& value = arguments[i + 1];
        if (option == "--device") {
            if (std::find(devices.begin(), devices.end(), value) == devices.end()) {
                reason = "unknown device " + platform::quoted(value, 200);
                return std::nullopt;
            }
            request.devices = {value};
        } else {
            request.only = value;
        }
    }
    if (std::none_of(sceneNames.begin(), sceneNames.end(),
            [&](const std::string& name) { return name.find(request.only) != std::string::npos; })) {
        reason = "no scene's name holds " + platform::quoted(request.only, 200) + " (the scenes:";
        for (const std::string& name : sceneNames)
            reason += " " + name;
        reason += ")";
        return std::nullopt;
    }
    return request;
}

} // namespace

int main(int argc, char** argv)
{
    using Scene = std::function<void(Gallery&, fakecontent::FakeContentServer&)>;
    const std::vector<std::pair<std::string, Scene>> scenes = {
        {"room", roomScenes},
        {"zones", zoneScenes},
        {"answer", answerScene},
        {"recording", recordingScene},
        {"photos", photosScene},
        {"mail", mailScene},
        {"youtube", youtubeScene},
        {"facebook", facebookScene},
        {"lab", labScene},
        {"grid", gridScene},
        {"news", newsScene},
        {"about", aboutScene},
        {"house-ad", houseAdScene},
        {"offline", offlineScene},
        {"store-alerts", storeAlertsScene},
        {"avi", aviScene},
        {"experiments", experimentsScene},
        {"daily", dailyScene},
    };
    std::vector<std::string> sceneNames;
    for (const auto& scene : scenes)
        sceneNames.push_back(scene.first);
    // Checked before anything runs.
    std::string reason;
    const std::optional<Request> request = parseArguments(std::vector<std::string>(argv + 1, argv + argc), sceneNames,
        reason);
    if (!request) {
        std::fprintf(stderr, "gallery: %s (%s)\n", reason.c_str(), usage().c_str());
        return 2;
    }
    const fs::path& out = request->out;
    const std::vector<std::string>& devices = request->devices;
    const std::string& only = request->only;
    platform::Paths::setResources(TAVRIN_RESOURCES);

    fakecontent::FakeContentServer server;
    if (!server.start()) {
        std::fprintf(stderr, "gallery: no port for the loopback server\n");
        return 1;
    }
    FakePrograms programs("tavrin-gallery-bin");
    fs::path work = fs::temp_directory_path() / ("tavrin-gallery-" + std::to_string(::getpid()));
    // A run may name its own videos folder, or have its mail refused.
    programs.install("xdg-user-dir", "echo \"${GALLERY_VIDEOS:-" + (work / "videos").string() + "}\"");
    programs.install("xdg-email",
        "[ -z \"$GALLERY_MAIL_ERROR\" ] || { printf '%s\\n' \"$GALLERY_MAIL_ERROR\" >&2; exit 3; }");
    programs.installRecording("xdg-open");
    programs.installRecording("xdg-mime");
    // A desktop with a mail program, so that mail is offered.
    FakeDesktop desktop("tavrin-gallery");

    int written = 0;
    for (const std::string& name : devices) {
        Device device(name, TAVRIN_RESOURCES);
        if (!device.loaded()) {
            std::fprintf(stderr, "gallery: no layouts in %s\n", TAVRIN_RESOURCES);
            return 1;
        }
        Gallery g(device, out, work / name, server);
        for (size_t index = 0; index < scenes.size(); ++index) {
            const auto& [sceneName, scene] = scenes[index];
            if (!only.empty() && sceneName.find(only) == std::string::npos)
                continue;
            g.beginScene(int(index) + 1);
            std::printf("gallery: %s %s\n", name.c_str(), sceneName.c_str());
            std::fflush(stdout);
            scene(g, server);
        }
        // The sheet holds every picture of the device's folder, the ones of earlier runs included.
        std::vector<gallery::Shot> all;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(out / name))
            if (entry.path().extension() == ".png")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            std::string stem = f.stem().string();
            all.push_back({stem, f});
        }
        if (writeContactSheet(all, out / (name + ".png")))
            ++written;
        std::printf("gallery: %zu pictures of the %s in %s, the sheet in %s\n", all.size(), name.c_str(),
            (out / name).c_str(), (out / (name + ".png")).c_str());
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return written == int(devices.size()) ? 0 : 1;
}
