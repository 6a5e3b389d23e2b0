// gallery OUT [--device tablet|phone|phone-retina] [--only TEXT]
//
// Drives the app through every screen on each device kind, as a user would (taps, typing, a spoken sentence,
// --script screenshots), against the loopback content server and fake desktop programs of the tests, and
// writes the screenshots under OUT/<device>/ with one contact sheet per device (OUT/<device>.png). --only
// runs the scenes whose name holds TEXT (the pictures of the others stay as they were).

#include "ContactSheet.h"

#include "Classes/Engine/SpokenUtterance.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Services/PaymentAuthorizer.h"
#include "Platform/Services/StoreProduct.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"
#include "Support/AppProcess.h"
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
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using P = Place;
using Device = ScreenPlaces;

// The store's confirm dialog's "Buy" for the all-tubes refill.
P buyAllTubes(const Device& device)
{
    TavPurchasePacks packs(device.tablet ? TavPurchasePacks::DeviceKind::Tablet : TavPurchasePacks::DeviceKind::Phone,
        TavPurchasePacks::ProductPrefixes{}, std::nullopt);
    std::string id = packs.getPurchaseIdentifier(PurchasePacks::kTypeAllTubes).value_or("");
    std::string error;
    auto products = platform::ProductCatalog::load(platform::ProductCatalog::bundledPath(), error);
    for (const platform::Product& product : products.value_or(std::vector<platform::Product>{}))
        if (product.productIdentifier == id)
            return device.alertButton("Confirm Purchase", platform::ConfirmDialogAuthorizer::message(product), "Cancel",
                {"Buy"}, 1);
    return {device.width / 2, device.height / 2};
}

// A --script file being written, its screenshots numbered in the order of the whole device's gallery.
class Script {
public:
    Script(fs::path folder, std::string prefix, int& counter, std::vector<gallery::Shot>& shots)
        : m_folder(std::move(folder)), m_prefix(std::move(prefix)), m_counter(counter), m_shots(shots)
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
        : m_device(std::move(device)), m_folder(out / m_device.name), m_work(std::move(work)), m_server(server)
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

    void run(const fs::path& home, const Script& script, double quitAfter, const std::string& more = "",
        const fs::path& microphone = {})
    {
        fs::path scriptFile = home.parent_path() / (home.filename().string() + "-script.txt");
        std::ofstream(scriptFile) << script.text();
        fs::path mic = microphone.empty() ? m_work / "quiet.wav" : microphone;
        std::ostringstream command;
        command << "'" << TAVRIN_BINARY << "' --offscreen --virtual-time --device " << m_device.name << " --home '"
                << home.string() << "' --resources '" << TAVRIN_RESOURCES << "' "
                << (mic == "none" ? std::string("--audio-in none") : "--audio-in '" + mic.string() + "'")
                << " --audio-out none --script '" << scriptFile.string() << "' --quit-after " << quitAfter << " " << more
                << " >/dev/null 2>'" << (home.parent_path() / (home.filename().string() + "-stderr.txt")).string() << "'";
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
    g.run(g.home("no-microphone"), mic, 2, "", "none");

    Script push = g.script();
    push.shot(2.5, "reward-bubble-room");
    g.run(g.home("reward-bubble"), push, 3, "--push-launch");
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
    // Reading: the paper, the picture, the legs (the third touch within 15 s folds the paper).
    tapZone("readingMode", "poke-newspaper");
    tapZone("pictureRect", "picture-break-reading", 5);
    P picture = d.zone("picture");
    s.drag(t, {picture.x - 20, picture.y}, {picture.x + 25, picture.y + 5}, 1.0).shot(t + 0.8, "swing-reading");
    t += 4;
    tapZone("leftLeg", "newspaper-leg");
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
    // Held at the swing zone's right edge: the widest swing, still on the screen.
    const json& zoneFrame = d.scene["zones"]["picture"];
    double right = zoneFrame[0].get<double>() + zoneFrame[2].get<double>() - 1;
    s.drag(t, picture, {right, picture.y}, 1.0).shot(t + 0.95, "swing-widest");
    t += 4;
    s.tap(t, d.button("drink")).shot(t + 2.5, "drink");
    t += 10;
    s.tap(t, d.button("eat")).shot(t + 2.5, "eat");
    t += 10;
    s.tap(t, d.button("burp")).shot(t + 1.0, "burp");
    t += 6;
    s.tap(t, d.button("telephone")).shot(t + 1.0, "phone-ring").shot(t + 4.0, "phone-answer");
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
    g.run(g.home("answer"), s, end + 2, "", folder / "speech.wav");
}

// Recording to the end: the blinking button, the countdown from 35 s, the share sheet at 45 s.
void recordingScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    s.tap(1, d.record()).shot(3, "recording").shot(37.3, "countdown").shot(45.7, "countdown-end").shot(48, "share-sheet");
    g.run(g.home("recording"), s, 49);
}

// A short recording ending in the share sheet at 4 s.
Script& recordShort(Script& s, const Device& d)
{
    return s.tap(1, d.record()).tap(3, d.record());
}

void photosScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    recordShort(s, d).tap(4, d.sheet(1)).shot(4.3, "converting").shot(8, "saved-to-photos");
    s.tap(9, d.alertButton("", "Your video was saved to Photos.", "OK", {}, 0)).shot(10, "rate-dialog");
    s.tap(11, d.alertButton("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, 1))
        .shot(11.2, "rate-without-store");
    g.run(g.home("photos"), s, 13);
}

void mailScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    recordShort(s, d).tap(4, d.sheet(2)).shot(6, "mail-composer").tap(7, d.mailSend()).shot(8, "mail-sent");
    g.run(g.home("mail"), s, 9);
}

void youtubeScene(Gallery& g, fakecontent::FakeContentServer& server)
{
    const Device& d = g.device();
    json settings = {{"videoServiceUploadURL", server.url("/video/uploads")},
        {"videoServiceLoginURL", server.url("/video/login")}};
    Script s = g.script();
    recordShort(s, d).tap(4, d.sheet(4)).shot(5.5, "youtube-form-empty");
    s.tap(6, d.shareElement("youtubeupload/usernameView")).type(6.2, "gallery.user");
    s.tap(6.5, d.shareElement("youtubeupload/passwordView")).type(6.7, "secret");
    s.tap(7, d.shareElement("youtubeupload/descriptionView")).type(7.2, "My dog reads the paper");
    s.shot(7.5, "youtube-form");
    // A tap beside the fields closes the keyboard, and a phone's form slides back down.
    if (!d.tablet)
        s.tap(7.6, {160, 175});
    s.tap(8, d.shareElement("youtubeupload/shareButton")).shot(8, "youtube-progress");
    s.shot(10, "youtube-finished-rate");
    s.tap(11, d.alertButton("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, 0))
        .shot(12, "youtube-finished");
    g.run(g.home("youtube", settings), s, 13);

    // Without the service's settings.
    Script bare = g.script();
    recordShort(bare, d).tap(4, d.sheet(4)).shot(4.2, "youtube-not-set-up").shot(7, "youtube-not-set-up-later");
    g.run(g.home("youtube-bare"), bare, 8);
}

void facebookScene(Gallery& g, fakecontent::FakeContentServer& server, FakePrograms&)
{
    const Device& d = g.device();
    json settings = {{"socialAppId", "4242"}, {"socialAuthorizeURL", server.url("/oauth")},
        {"socialRestURL", server.url("")}};
    fs::path home = g.home("facebook", settings);
    ::setenv("XDG_DATA_HOME", (home.parent_path() / "facebook-xdg").c_str(), 1);
    // The sign-on leaves the app for the browser...
    Script leave = g.script();
    recordShort(leave, d).tap(4, d.sheet(3));
    g.run(home, leave, 30);
    // ...whose return goes on with the comment form.
    Script back = g.script();
    back.shot(4, "facebook-form-empty");
    back.tap(4.5, d.shareElement("facebookBeforeUploadView/descriptionView")).type(4.7, "He reads all day!");
    back.shot(5, "facebook-form");
    if (!d.tablet)
        back.tap(5.5, {160, 190});
    back.tap(6, d.shareElement("facebookBeforeUploadView/shareButton")).shot(6, "facebook-progress");
    back.shot(9, "facebook-finished-rate");
    back.tap(10, d.alertButton("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, 0))
        .shot(11, "facebook-finished");
    g.run(home, back, 12, "--open-url 'fb4242://authorize#access_token=GALLERY&expires_in=3600'");
    ::unsetenv("XDG_DATA_HOME");

    Script bare = g.script();
    recordShort(bare, d).tap(4, d.sheet(3)).shot(4.1, "facebook-not-set-up").shot(6, "facebook-not-set-up-later");
    g.run(g.home("facebook-bare"), bare, 7);
}

// The lab, the store with its confirm dialog, the bought units in the lab's bubble, two experiments.
void labScene(Gallery& g, fakecontent::FakeContentServer&)
{
    const Device& d = g.device();
    Script s = g.script();
    s.tap(1.5, d.button("lab")).shot(3, "lab").tap(3.5, d.tube(0)).shot(3.6, "store-loading").shot(5, "store");
    s.tap(5.5, d.storeButton(1)).shot(6.5, "store-confirm").tap(7, buyAllTubes(d)).shot(9.5, "lab-reward-bubble");
    s.tap(10.5, d.bubble()).tap(11.5, d.tube(0)).shot(12.2, "lab-pour").tap(12.5, d.tube(1)).shot(16, "lab-mix");
    s.shot(19, "experiment-gasoline").shot(21, "experiment-gasoline-late");
    s.tap(30, d.tube(2)).tap(31, d.tube(3)).shot(38, "experiment-dragon").shot(40, "experiment-dragon-late");
    g.run(g.home("lab"), s, 45);
}

// The apps grid (shown at the second start, once the configuration is known), then the store offering a
// grid app in place of a refill, and the offer screen.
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

void aboutScene(Gallery& g, fakecontent::FakeContentServer& server)
{
    const Device& d = g.device();
    server.setConfig(Config::About);
    Script s = g.script();
    s.tap(2, d.aboutButton()).shot(4, "about").tap(5, d.aboutIcon(2)).shot(6, "newsletter-question");
    s.tap(7, d.alertButton("", "Subscribe to Chumly Newsletter?", "NO", {"YES"}, 0)).tap(8, d.aboutIcon(0));
    s.shot(8.1, "about-facebook-not-set-up").shot(10, "about-facebook-later");
    g.run(g.home("about", json::object(), true), s, 11);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gallery OUT [--device tablet|phone|phone-retina] [--only TEXT]\n");
        return 2;
    }
    fs::path out = fs::absolute(argv[1]);
    std::vector<std::string> devices = {"tablet", "phone", "phone-retina"};
    std::string only;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--device")
            devices = {argv[i + 1]};
        else if (option == "--only")
            only = argv[i + 1];
    }
    platform::Paths::setResources(TAVRIN_RESOURCES);

    fakecontent::FakeContentServer server;
    if (!server.start()) {
        std::fprintf(stderr, "gallery: no port for the loopback server\n");
        return 1;
    }
    FakePrograms programs("tavrin-gallery-bin");
    fs::path work = fs::temp_directory_path() / ("tavrin-gallery-" + std::to_string(::getpid()));
    programs.install("xdg-user-dir", "echo '" + (work / "videos").string() + "'");
    programs.installRecording("xdg-email");
    programs.installRecording("xdg-open");
    programs.installRecording("xdg-mime");

    using Scene = std::function<void(Gallery&, fakecontent::FakeContentServer&)>;
    const std::vector<std::pair<std::string, Scene>> scenes = {
        {"room", roomScenes},
        {"zones", zoneScenes},
        {"answer", answerScene},
        {"recording", recordingScene},
        {"photos", photosScene},
        {"mail", mailScene},
        {"youtube", youtubeScene},
        {"facebook", [&](Gallery& g, fakecontent::FakeContentServer& s) { facebookScene(g, s, programs); }},
        {"lab", labScene},
        {"grid", gridScene},
        {"news", newsScene},
        {"about", aboutScene},
        {"house-ad", houseAdScene},
    };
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
