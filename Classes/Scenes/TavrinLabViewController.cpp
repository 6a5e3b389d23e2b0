/*
 * Runs the lab scene: four coloured tubes, chosen with buttons along the bottom or with zones over
 * the drawn tubes, are poured two at a time into a flask, and the unordered pair picks one of six
 * experiment animations. A poke of the dog, an idle whistle and blinks run in between. Choosing a
 * tube starts its pour, and characterAnimationDidFinish then drives the chain: pour, the second
 * tube's start, the ordered pair's mix, the second tube's end, then the experiment. m_firstTube
 * and m_secondTube hold the shared state, and a chosen tube's unit is only reserved until the end
 * step uses it and saves. A tube without units opens the store, closePurchase hands the scene
 * back, and the chair button pops the lab back to the room.
 */
#include "Classes/Scenes/TavrinLabViewController.h"

#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/QzTavAnalitics.h"
#include "Classes/Engine/RepeatedAnimation.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Promo/ReachabilityObserver.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Store/BubblePickerNumbers.h"
#include "Classes/Store/ButtonWithAmount.h"
#include "Classes/Store/TavPurchase.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/OfferWallClient.h"
#include "Platform/Services/PaymentQueue.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"

#include <algorithm>

namespace {

// Indexed by tube number, which is also the tag of each tube button and zone; the names build the
// animation folders and the flask image names.
const char* const kColours[TavrinLabViewController::kTubeCount] = {"yellow", "green", "cyan", "magenta"};

// In the order the experiments are kept.
const TavrinLabViewController::Experiment kExperiments[TavrinLabViewController::kExperimentCount] = {
    {"lab_smoke", "labSmoke", "smoke"},
    {"lab_gasoline", "lime-gasoline", "gasoline"},
    {"lab_dragon", "dragon", "dragon"},
    {"lab_implode", "labImplode", "implode"},
    {"lab_sparks", "labSparks", "sparks"},
    {"lab_flask_explosion", "labFlaskExplode", "explosion"},
};

// By unordered pair: yellow-green, yellow-cyan, yellow-magenta, green-cyan, green-magenta, cyan-magenta.
const TavrinLabViewController::Mix kMixes[6] = {
    {"lab_yellow_epruvete_green_flask_lime_0023.png", 1},
    {"lab_yellow_epruvete_cyan_flask_green_0023.png", 0},
    {"lab_magenta_epruvete_yellow_flask_orange_0023.png", 3},
    {"lab_green_epruvete_cyan_flask_surf_0023.png", 4},
    {"lab_magenta_epruvete_green_flask_gray_0023.png", 5},
    {"lab_magenta_epruvete_cyan_flask_blue_0023.png", 2},
};

// Decides every frame and image variant in the scene, tablet or phone.
bool onTablet() { return platform::Screen::main().isTablet(); }

// Buttons in a row: on a phone x is 64 per tube, so tube 3 sits at 192 and the chair button
// follows at 256. There is no bounds check, so tube must be 0 to 3.
platform::Rect tubeButtonFrame(int32_t tube)
{
    static const double kTabletX[] = {0, 161, 322, 483};
    return onTablet() ? platform::Rect(kTabletX[tube], 904, 120, 120) : platform::Rect(64.0 * tube, 420, 60, 60);
}

// Touch zones laid over the tubes drawn in the picture; tube must be 0 to 3.
platform::Rect tubeZoneFrame(int32_t tube)
{
    static const double kTabletX[] = {134, 190, 242, 300};
    static const double kPhoneX[] = {35, 63, 89, 118};
    return onTablet() ? platform::Rect(kTabletX[tube], 616, 56, 172) : platform::Rect(kPhoneX[tube], 276, 28, 86);
}

// File-wide, so every lab instance shares it for the life of the process; it lets the offer-wall
// action be reported only once.
bool s_didPerformLabExperimentAction = false;

} // namespace

// ---- The tables

const char* TavrinLabViewController::colourName(int32_t tube)
{
    // An out-of-range tube gives an empty name rather than reading past the table.
    return tube >= 0 && tube < kTubeCount ? kColours[tube] : "";
}

// Maps an ordered pair of distinct tubes to 0..11. Each first tube has three partners and skips
// itself: (2,0) gives 6 and (2,3) gives 8. It expects first != second, because (2,2) would give 7,
// the same as (2,1).
int32_t TavrinLabViewController::mixIndex(int32_t first, int32_t second)
{
    return first * 3 + (second < first ? second : second - 1);
}

// The inverse of mixIndex: three entries per first tube.
int32_t TavrinLabViewController::firstTubeOfMix(int32_t index) { return index / 3; }

int32_t TavrinLabViewController::secondTubeOfMix(int32_t index)
{
    // For example, 8 gives first 2 and rest 2; rest is not below first, so the second tube is 3.
    int32_t first = index / 3, rest = index % 3;
    return rest < first ? rest : rest + 1;
}

const TavrinLabViewController::Mix& TavrinLabViewController::mixOfPair(int32_t first, int32_t second)
{
    // Order does not matter here: (3,1) and (1,3) give the same entry.
    int32_t low = std::min(first, second), high = std::max(first, second);
    // Pairs in order: (0,1) (0,2) (0,3) (1,2) (1,3) (2,3).
    static const int32_t kRowOfLow[] = {0, 3, 5};
    // For example (1,3): row 3 + (3 - 1 - 1) = 4, green-magenta. Equal or out-of-range tubes fall
    // back to row 0.
    int32_t row = low >= 0 && low < 3 && high > low && high < kTubeCount ? kRowOfLow[low] + (high - low - 1) : 0;
    return kMixes[row];
}

const TavrinLabViewController::Experiment& TavrinLabViewController::experiment(int32_t index)
{
    // Clamped, so an out-of-range index still names an experiment.
    return kExperiments[std::clamp(index, 0, kExperimentCount - 1)];
}

bool TavrinLabViewController::didPerformLabExperimentAction() { return s_didPerformLabExperimentAction; }

void TavrinLabViewController::setDidPerformLabExperimentAction(bool performed)
{
    s_didPerformLabExperimentAction = performed;
}

platform::Rect TavrinLabViewController::characterRect()
{
    // The area in which taps and drags count as pokes of the dog.
    return onTablet() ? platform::Rect(96, 81, 581, 739) : platform::Rect(16, 8, 300, 376);
}

// On a tablet "tube1.png" becomes "tube1Ipad.png". A name without ".png" is kept whole and gets
// the suffix appended.
std::string TavrinLabViewController::deviceImageName(const std::string& phoneName)
{
    if (!onTablet())
        return phoneName;
    std::string stem = phoneName.substr(0, phoneName.rfind(".png"));
    return stem + "Ipad.png";
}

// ---- Life

TavrinLabViewController::TavrinLabViewController() = default;

TavrinLabViewController::~TavrinLabViewController()
{
    // A store still open must not report to a lab that is gone.
    if (auto* screen = dynamic_cast<PurchaseWithOffers*>(m_purchaseScreen.get()))
        screen->setDelegate(nullptr);
    // Controls in a view someone still holds must not call a lab that is gone.
    for (const auto& button : m_tubeButtons)
        if (button)
            button->removeTarget(this);
    for (const auto& zone : m_tubesViews)
        if (zone)
            zone->removeTarget(this);
    if (m_btnSwitchToRoom)
        m_btnSwitchToRoom->removeTarget(this);
    // Nor may the animations, which a running clock or the frame cache may still hold.
    auto forget = [this](const std::shared_ptr<SoundAnimation>& animation) {
        // Only animations still pointing at this lab are detached.
        if (animation && animation->delegate() == this)
            animation->setDelegate(nullptr);
    };
    // The poke pointer is converted so that the initializer list has a single element type.
    for (const Animation& animation : {m_animBlink, m_animDefault, m_animWhistle, Animation(m_animPoke)})
        forget(animation);
    for (const auto* list : {&m_selectedTubeAnimations, &m_startTubeAnimations, &m_endTubeAnimations,
             &m_mixedTubesAnimations, &m_exposionAnimations})
        for (const Animation& animation : *list)
            forget(animation);
}

void TavrinLabViewController::viewDidAppear(bool animated)
{
    // The base runs first; then any pending rewards are shown over the lab.
    SimpleAnimationViewController::viewDidAppear(animated);
    if (m_status)
        m_status->checkForPendingRewardsToShowInViewController(this);
}

// ---- The animation table

void TavrinLabViewController::loadCharacterAnimations()
{
    // Only the blink joins the base's animation list here.
    m_animBlink = std::make_shared<SoundAnimation>("lab_blink", std::nullopt);
    m_animBlink->setIsCachedAnimation(true);
    addAnimation(m_animBlink);

    // Not added to the list: it serves as the source of the still frame and the class-wide start
    // image.
    m_animDefault = std::make_shared<SoundAnimation>("lab_default", std::nullopt);
    m_animDefault->setIsCachedAnimation(true);

    // The tune runs longer than the frames: the middle of the whistle plays twice.
    m_animWhistle = std::make_shared<SoundAnimation>("lab_whistle", std::vector<std::string>{"whistle_tune"}, false,
        false);
    // A temporary source of frames; the three ranges are copied into the whistle, which carries
    // the tune.
    SoundAnimation whistleFrames("lab_whistle", std::nullopt);
    m_animWhistle->extendAnimationAtEndWithAnimation(whistleFrames, 0, 38);
    m_animWhistle->extendAnimationAtEndWithAnimation(whistleFrames, 4, 35);
    m_animWhistle->extendAnimationAtEndWithAnimation(whistleFrames, 39, 41);
    m_animWhistle->setDelegate(this);

    // The poke repeats frames 2 to 8 while poke() asks it to go again.
    m_animPoke = RepeatedAnimation::animationWithFolder("lab_poke", std::vector<std::string>{"labPoke01"});
    m_animPoke->setRepeatStartFrameMode(true);
    m_animPoke->setRepeatStartFrame(2);
    m_animPoke->setRepeatSoundStartFrame(2);
    m_animPoke->setRepeatEndFrame(8);
    m_animPoke->setDelegate(this);

    // The still image stands before every pour, so that a pour starts from the dog at rest.
    std::string still = m_animDefault->images().empty() ? std::string() : m_animDefault->images().front();
    // Without the still frame, pours are built without it and start on their own first frame.
    if (still.empty())
        platform::log("TavrinLabViewController: the lab's still image is missing");
    // Three animations per tube, kept at the same index as the tube in each list.
    for (int32_t tube = 0; tube < kTubeCount; ++tube) {
        std::string folder = std::string("lab_tube_") + kColours[tube];
        auto pour = std::make_shared<SoundAnimation>(folder, std::vector<std::string>{"Pouring"});
        if (!still.empty())
            pour->extendAnimationAtBeginningWithFrameAndCount(still, 1);
        // Start and end get no sound list of their own; they only borrow frame ranges of the pour:
        // start takes 0 to 8 and end takes 14 to 21.
        auto start = std::make_shared<SoundAnimation>(folder, std::nullopt, false, false);
        start->extendAnimationAtEndWithAnimation(*pour, 0, 8);
        auto end = std::make_shared<SoundAnimation>(folder, std::nullopt, false, false);
        end->extendAnimationAtEndWithAnimation(*pour, 14, 21);
        for (const Animation& animation : {pour, start, end})
            animation->setDelegate(this);
        m_selectedTubeAnimations.push_back(pour);
        m_startTubeAnimations.push_back(start);
        m_endTubeAnimations.push_back(end);
    }
    // The folder names the second colour, then the first. Index 1 is first yellow, second cyan, so
    // the folder is "lab_flask_cyan_yellow". Stored at its mixIndex, so an ordered pair looks up
    // its own mix.
    for (int32_t index = 0; index < kMixCount; ++index) {
        std::string folder = std::string("lab_flask_") + kColours[secondTubeOfMix(index)] + "_"
            + kColours[firstTubeOfMix(index)];
        auto mix = std::make_shared<SoundAnimation>(folder, std::vector<std::string>{"PouringMix"});
        mix->setDelegate(this);
        m_mixedTubesAnimations.push_back(mix);
    }
    // Kept in kExperiments order, so Mix::experiment indexes both this list and the table.
    for (const Experiment& e : kExperiments) {
        auto animation = std::make_shared<SoundAnimation>(e.folder, std::vector<std::string>{e.sound});
        animation->setDelegate(this);
        m_exposionAnimations.push_back(animation);
    }
}

void TavrinLabViewController::setStartImage()
{
    // Class-wide, and set only when the default animation has loaded its frames.
    if (m_animDefault && !m_animDefault->images().empty())
        SoundAnimation::setAnimationStartImagePath(m_animDefault->images().front());
}

// ---- The controls

std::shared_ptr<platform::Button> TavrinLabViewController::makeButton(platform::Rect frame, const std::string& image,
    int tag)
{
    // Used for the chair button and the zones; the tag is how touchTube and logButtonTouch tell
    // the tube.
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame(frame);
    button->setTag(tag);
    // Zones pass an empty name and start without an image until a tube is shown empty.
    if (!image.empty())
        button->setImage(platform::Image::named(image));
    return button;
}

void TavrinLabViewController::initCharacterViews()
{
    // Made only once, so a reloaded view keeps the same status. Without the application's
    // TavStatus, the lab uses a fresh one of its own.
    if (!m_status) {
        MimbletAppDelegate* app = MimbletAppDelegate::shared();
        m_status = app ? std::dynamic_pointer_cast<TavStatus>(app->characterStatus()) : nullptr;
        if (!m_status) {
            platform::log("TavrinLabViewController: no character status; the lab keeps its own");
            m_status = std::make_shared<TavStatus>();
        }
    }
    // The views are built fresh, so no tube is chosen.
    m_firstTube = kNoTube;
    m_secondTube = kNoTube;
    std::shared_ptr<platform::View> root = view();
    bool tablet = onTablet();

    // A single numbers object is shared by all four amount buttons.
    m_numbers = std::make_shared<BubblePickerNumbers>();
    for (int32_t tube = 0; tube < kTubeCount; ++tube) {
        auto button = std::make_shared<ButtonWithAmount>();
        button->setFrame(tubeButtonFrame(tube));
        button->setTag(tube);
        button->setImage(platform::Image::named(std::string(kColours[tube]) + (tablet ? "-120.png" : "-60.png")));
        button->setExclusiveTouch(true);
        button->setButtonNumbers(m_numbers);
        platform::View* sender = button.get();
        // The sender is captured as a raw pointer; the destructor removes this lab as the button's
        // target.
        button->addTarget(this, platform::ControlEvent::TouchDown, [this, sender] { touchTube(sender); });
        root->addSubview(button);
        m_tubeButtons[size_t(tube)] = std::move(button);
    }
    // The chair button's tag 0 equals tube 0's tag, but its handler never reads the tag.
    m_btnSwitchToRoom = makeButton(tablet ? platform::Rect(644, 904, 120, 120) : platform::Rect(256, 420, 60, 60),
        tablet ? "chair-120.png" : "chair-60.png", 0);
    m_btnSwitchToRoom->setExclusiveTouch(true);
    platform::View* chair = m_btnSwitchToRoom.get();
    m_btnSwitchToRoom->addTarget(this, platform::ControlEvent::TouchDown, [this, chair] { touchSwitchToRoom(chair); });
    root->addSubview(m_btnSwitchToRoom);
    // Amounts can be shown only once the buttons exist.
    updateAmounts();

    m_btnPoke = std::make_shared<platform::View>(
        tablet ? platform::Rect(96, 83, 581, 737) : platform::Rect(56, 49, 196, 234));
    // It takes no touches, so touches inside it reach the scene's view and are handled as pokes.
    m_btnPoke->setUserInteractionEnabled(false);
    root->addSubview(m_btnPoke);

    m_flaskView = std::make_shared<platform::ImageView>(
        tablet ? platform::Rect(470, 646, 150, 174) : platform::Rect(203, 291, 75, 87));
    m_flaskView->setHidden(true);
    root->addSubview(m_flaskView);
    // The flask is put in front of the earlier views; the zones added after it still lie above it.
    root->bringSubviewToFront(m_flaskView.get());

    for (int32_t tube = 0; tube < kTubeCount; ++tube) {
        auto zone = makeButton(tubeZoneFrame(tube), "", tube);
        platform::View* sender = zone.get();
        zone->addTarget(this, platform::ControlEvent::TouchDown, [this, sender] { touchTube(sender); });
        root->addSubview(zone);
        m_tubesViews[size_t(tube)] = std::move(zone);
    }
}

// ---- Choosing tubes

int32_t TavrinLabViewController::tubeCount(int32_t tube) const { return m_status ? m_status->tubeCount(tube) : 0; }

void TavrinLabViewController::touchTube(platform::View* sender)
{
    // At most two tubes at a time: once a second tube is chosen, further taps wait for the chain
    // to clear it. Nothing is taken during an experiment.
    if (!sender || !canMakeAction() || m_secondTube != kNoTube)
        return;
    int32_t tube = sender->tag();
    if (tube < 0 || tube >= kTubeCount)
        return;
    logButtonTouch(sender);
    // The button is disabled once chosen, but its zone still reaches here, so a repeat tap on the
    // first tube is ignored.
    if (tube == m_firstTube)
        return;
    // With no units the store opens for that tube's purchase type, and the tube is not chosen.
    if (tubeCount(tube) < 1) {
        makePurchase(kFirstTubePurchaseType + tube);
        return;
    }
    if (m_firstTube == kNoTube) {
        m_firstTube = tube;
        m_tubeButtons[size_t(tube)]->setEnabled(false);
        playAnimation(m_selectedTubeAnimations[size_t(tube)]);
    } else {
        m_secondTube = tube;
        m_tubeButtons[size_t(tube)]->setEnabled(false);
        // While the first pour still plays, its end starts the second.
        Animation current = currAnimation();
        bool firstPourOver = !current || current->animationPaused()
            || indexIn(m_selectedTubeAnimations, current.get()) < 0;
        if (firstPourOver)
            playAnimation(m_startTubeAnimations[size_t(tube)]);
    }
    updateAmounts();
}

void TavrinLabViewController::updateAmounts()
{
    // A chosen tube shows one unit fewer, because its unit is reserved: 3 units shows as 2.
    for (int32_t tube = 0; tube < kTubeCount; ++tube) {
        if (!m_tubeButtons[size_t(tube)])
            continue;
        bool chosen = tube == m_firstTube || tube == m_secondTube;
        m_tubeButtons[size_t(tube)]->setAmount(tubeCount(tube) - (chosen ? 1 : 0));
    }
}

void TavrinLabViewController::releaseTube(int32_t& tube)
{
    // Takes the member by reference so that it can clear it; a tube that was never chosen is left
    // alone.
    if (tube == kNoTube)
        return;
    showEmptyTube(false, tube);
    if (m_tubeButtons[size_t(tube)])
        m_tubeButtons[size_t(tube)]->setEnabled(true);
    // Hides the flask whatever tube is given.
    showFlaskWithTube(false, tube);
    tube = kNoTube;
}

// Called on poke, pause and resume. No units are touched, because only the end step uses them.
void TavrinLabViewController::resetLabScene()
{
    releaseTube(m_firstTube);
    releaseTube(m_secondTube);
    updateAmounts();
}

void TavrinLabViewController::showEmptyTube(bool show, int32_t tube)
{
    if (tube < 0 || tube >= kTubeCount || !m_tubesViews[size_t(tube)])
        return;
    // Tube 0 uses "tube1.png" (or its tablet name), tube 3 uses "tube4.png".
    std::string name = deviceImageName("tube" + std::to_string(tube + 1) + ".png");
    // A null image clears the zone back to the picture beneath.
    m_tubesViews[size_t(tube)]->setImage(show ? platform::Image::named(name) : nullptr);
}

void TavrinLabViewController::showFlaskWithTube(bool show, int32_t tube)
{
    if (!m_flaskView)
        return;
    // The flask shows the first tube's colour alone, using the pour's last-frame image.
    if (show)
        m_flaskView->setImage(
            platform::Image::named(deviceImageName(std::string("lab_tube_") + colourName(tube) + "_0023.png")));
    m_flaskView->setHidden(!show);
}

void TavrinLabViewController::showMixedFlaskWithTube(bool show, int32_t mix)
{
    if (!m_flaskView)
        return;
    // Both ordered pairs give the same flask, through the unordered mix table.
    if (show)
        m_flaskView->setImage(
            platform::Image::named(deviceImageName(mixOfPair(firstTubeOfMix(mix), secondTubeOfMix(mix)).flaskImage)));
    m_flaskView->setHidden(!show);
}

// ---- The pour chain

int32_t TavrinLabViewController::indexIn(const std::vector<Animation>& list, const SoundAnimation* animation)
{
    // A null animation matches nothing and gives -1.
    for (size_t i = 0; i < list.size(); ++i)
        if (animation && list[i].get() == animation)
            return int32_t(i);
    return -1;
}

bool TavrinLabViewController::isRunning(const SoundAnimation* animation) const
{
    // Only the current, unpaused animation counts as running.
    return animation && currAnimation().get() == animation && !animation->animationPaused();
}

bool TavrinLabViewController::characterAnimationDidFinish(SoundAnimation* animation)
{
    // The answer tells the base whether to show the start image: false when the next step has
    // already been started.
    bool chosen = m_firstTube != kNoTube;
    // A pour has finished. The first tube is now in the flask and the second, if chosen, waited
    // for it.
    if (indexIn(m_selectedTubeAnimations, animation) >= 0) {
        // The first tube is in the flask; the second waited for it.
        if (chosen) {
            showEmptyTube(true, m_firstTube);
            showFlaskWithTube(true, m_firstTube);
        }
        if (chosen && m_secondTube != kNoTube)
            playAnimation(m_startTubeAnimations[size_t(m_secondTube)]);
        return true;
    }
    // The remaining steps run only while both tubes are chosen; a chain cut by a reset just ends.
    if (!chosen || m_secondTube == kNoTube)
        return true;
    // The second tube's start has finished: the first-tube flask gives way to the ordered pair's
    // mix.
    if (indexIn(m_startTubeAnimations, animation) >= 0) {
        showFlaskWithTube(false, m_firstTube);
        playAnimation(m_mixedTubesAnimations[size_t(mixIndex(m_firstTube, m_secondTube))]);
        return false;
    }
    // The mix has finished: the mixed flask stays shown while the second tube's end plays.
    if (int32_t mix = indexIn(m_mixedTubesAnimations, animation); mix >= 0) {
        showMixedFlaskWithTube(true, mix);
        playAnimation(m_endTubeAnimations[size_t(m_secondTube)]);
        return false;
    }
    if (indexIn(m_endTubeAnimations, animation) >= 0) {
        // Copied first, because the tubes are cleared below while the experiment plays.
        int32_t first = m_firstTube, second = m_secondTube;
        showEmptyTube(false, first);
        showEmptyTube(false, second);
        showFlaskWithTube(false, first);
        m_tubeButtons[size_t(first)]->setEnabled(true);
        m_tubeButtons[size_t(second)]->setEnabled(true);
        // Both pours are over: the units are used now, once, and kept.
        m_status->didUseTube(first);
        m_status->didUseTube(second);
        // Saved right away, so the used units survive if the app ends during the experiment.
        TavStatus::saveStatus(*m_status);
        // The unordered pair picks the experiment: yellow with magenta is row 2, experiment 3.
        const Mix& mix = mixOfPair(first, second);
        QzAnalitics::event("ExperimentsInLab", {{"experiment", experiment(mix.experiment).logValue}});
        playAnimation(m_exposionAnimations[size_t(mix.experiment)]);
        // Cleared after the experiment starts, so no tube is chosen while it runs.
        m_firstTube = kNoTube;
        m_secondTube = kNoTube;
        return false;
    }
    return true;
}

bool TavrinLabViewController::shouldStopPlayingAudioAfterAnimation(SoundAnimation* animation)
{
    // The next step of a pour has just started its own sound.
    return indexIn(m_startTubeAnimations, animation) < 0 && indexIn(m_mixedTubesAnimations, animation) < 0
        && indexIn(m_endTubeAnimations, animation) < 0;
}

// ---- The other hooks

void TavrinLabViewController::playCharacterRandomAnimation(bool idleIntervalElapsed)
{
    // The whistle plays only when the idle interval has elapsed and an animation is current;
    // otherwise the dog blinks.
    if (currAnimation() && idleIntervalElapsed) {
        m_animWhistle->setWaitForSoundSync(true);
        playAnimation(m_animWhistle);
    } else {
        playAnimation(m_animBlink);
    }
}

bool TavrinLabViewController::shouldResetIdleAnimationTimer(SoundAnimation* animation)
{
    // Blinks leave the idle timer running, so they do not put off the whistle.
    return animation != m_animBlink.get();
}

bool TavrinLabViewController::canPlayCharacterAnimation(SoundAnimation*)
{
    // Always allows the animation; it only tells the poke what is playing now.
    m_animPoke->checkIfBetweenOtherAnimation(currAnimation().get());
    return true;
}

TavrinLabViewController::Animation TavrinLabViewController::playCharacterAnimation(const Animation& animation)
{
    if (animation == m_animPoke) {
        logUITouch("poke_tav");
        // A poke cuts a pour short: nothing is used.
        Animation current = currAnimation();
        // Nothing is used, because the units are only used when the end step finishes.
        if (current && !current->animationPaused())
            resetLabScene();
    } else if (indexIn(m_exposionAnimations, animation.get()) >= 0 && !s_didPerformLabExperimentAction) {
        s_didPerformLabExperimentAction = true;
        const char* key = platform::Screen::main().isTablet() ? kOfferWallActionTabletSetting
                                                              : kOfferWallActionPhoneSetting;
        std::string actionId = platform::Settings::shared().string(key);
        // An empty setting reports nothing.
        if (!actionId.empty())
            platform::OfferWallClient::shared().actionComplete(actionId);
    }
    return animation;
}

void TavrinLabViewController::pauseCharacterAnimations()
{
    // A pause cuts any pour and logs how long the lab was used.
    resetLabScene();
    QzTavAnalitics::sharedQzAnalitics().logLabDruration();
}

void TavrinLabViewController::resumeCharacterAnimations()
{
    // The duration count starts again and the scene comes back with no tube chosen.
    QzTavAnalitics::sharedQzAnalitics().resetLabModeDuration();
    resetLabScene();
}

// A tap pokes without a tracked touch.
void TavrinLabViewController::processCharacterTouchWithPoint(platform::Point point) { poke(point, nullptr); }

void TavrinLabViewController::touchesInCharacterMoved(platform::Touch*, TouchS* touchTs, platform::Point point)
{
    // A drag pokes only with a tracked touch.
    if (touchTs)
        poke(point, touchTs);
}

// Ending a drag does nothing more.
void TavrinLabViewController::touchesInCharacterEndedAfterMoved(platform::Touch*, TouchS*, platform::Point) { }

void TavrinLabViewController::poke(platform::Point point, TouchS* touchTs)
{
    // Only touches inside characterRect poke, and none during an experiment.
    if (!canMakeAction() || !characterRect().contains(point))
        return;
    // A poke that is not running starts; while it runs, a poke past its repeat ending frame asks
    // for one more repeat.
    if (!isRunning(m_animPoke.get())) {
        if (touchTs)
            playAnimtionWithTouchS(m_animPoke, touchTs, point);
        else
            playAnimation(m_animPoke);
    } else if (m_animPoke->isPastRepeatEndingFrame()) {
        m_animPoke->setRepeatAgain(true);
    }
}

bool TavrinLabViewController::canMakeAction() const
{
    // Nothing can be done while the view is going away.
    if (isDisappearing())
        return false;
    Animation current = currAnimation();
    // With no animation, or a paused one, anything may be done.
    if (!current || current->animationPaused())
        return true;
    // Nothing can be touched during an experiment.
    return indexIn(m_exposionAnimations, current.get()) < 0;
}

// ---- Logging

void TavrinLabViewController::logUITouch(const std::string& name)
{
    // Every lab touch is logged as an event under one name with a "touches" value.
    QzAnalitics::event("UITouchesLab", {{"touches", name}});
}

void TavrinLabViewController::logButtonTouch(platform::View* sender)
{
    if (!sender)
        return;
    int32_t tube = sender->tag();
    if (tube < 0 || tube >= kTubeCount)
        return;
    // Buttons and zones share their tags: which set the sender belongs to names it.
    const char* kind = sender == m_tubesViews[size_t(tube)].get() ? "Zone" : "Button";
    logUITouch("tube" + std::to_string(tube + 1) + kind);
}

// ---- The store

void TavrinLabViewController::makePurchase(int32_t type)
{
    // One store at a time, and none while the lab is closing.
    if (m_willClose || m_purchaseScreen || !canMakePurchase())
        return;
    // The scene is paused while the store is up; closePurchase resumes it.
    pauseAnimations();
    m_willPurchase = true;
    QzAnalitics::event("InAppPurchaseScreen");
    auto screen = std::make_shared<TavPurchase>(platform::Screen::main().isTablet() ? TavPurchase::kTabletNib
                                                                                    : TavPurchase::kPhoneNib,
        type);
    screen->setDelegate(this);
    m_purchaseScreen = screen;
    // The delegate lets the store call closePurchase; the destructor clears it if the store
    // outlives the lab.
    presentModalViewController(screen, true);
}

std::shared_ptr<CharacterStatus> TavrinLabViewController::getCharacterStatus()
{
    // The lab's own status comes first, so both views count the same units.
    if (m_status)
        return m_status;
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    return app ? app->characterStatus() : nullptr;
}

TapJoyOffers* TavrinLabViewController::getTapJoyOffers()
{
    std::shared_ptr<CharacterStatus> status = getCharacterStatus();
    // Null when no status can be found.
    return status ? status->tapJoyOffers().get() : nullptr;
}

bool TavrinLabViewController::canMakePurchase()
{
    // False while both tubes are chosen, as the pour chain may be running.
    if (m_firstTube != kNoTube && m_secondTube != kNoTube)
        return false;
    // The alert shows only when payments are disabled and no app-circle offers are available.
    if (!platform::PaymentQueue::canMakePayments() && !m_status->areAppCircleOffersAvailable()) {
        auto alert = std::make_shared<platform::AlertView>("", "You do not have in app purchases enabled.", nullptr,
            "OK");
        alert->show();
        return false;
    }
    if (!hasInternetReachability()) {
        showNoInternetConnectionDialogForPurchase();
        return false;
    }
    return true;
}

bool TavrinLabViewController::hasInternetReachability() const
{
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    ReachabilityObserver* observer = app ? app->reachObserver() : nullptr;
    // Without the application or its observer the answer is no connection.
    return observer && observer->hasInternetReachability();
}

void TavrinLabViewController::showNoInternetConnectionDialogForPurchase()
{
    auto alert = std::make_shared<platform::AlertView>("No internet connection",
        "You cannot make purchase because your are currently not connected to the internet. Please ensure you "
        "have an internet connection and retry.",
        nullptr, "OK");
    alert->setTag(kNoInternetAlertTag);
    alert->show();
}

void TavrinLabViewController::closePurchase()
{
    // The screen calls this from its own method: it goes on the next turn of the loop, not under it.
    if (std::shared_ptr<platform::ViewController> screen = std::move(m_purchaseScreen))
        platform::RunLoop::main().post([screen] {});
    // Cleared after the screen has been moved out, so m_purchaseScreen is already empty and
    // another store may open.
    m_willClose = false;
    m_willPurchase = false;
    resumeAnimations();
    // Shows any units bought in the store.
    updateAmounts();
}

// ---- Back to the room

void TavrinLabViewController::touchSwitchToRoom(platform::View*)
{
    // Not during an experiment, and not while the store is up.
    if (!canMakeAction() || m_purchaseScreen)
        return;
    // The room lets the lab go from the call below: it stays alive until the next turn of the loop.
    std::shared_ptr<platform::ViewController> self = weak_from_this().lock();
    m_willClose = true;
    pauseAnimations();
    logUITouch("armchairButton");
    QzTavAnalitics::sharedQzAnalitics().logLabDruration();
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    // The application's navigation controller comes first; this lab's own is the fallback.
    platform::NavigationController* navigation = app && app->navController() ? app->navController().get()
                                                                             : navigationController();
    if (navigation)
        navigation->popViewControllerAnimated(true);
    // The opener hears it only if it implements the lab's delegate interface.
    if (auto* opener = dynamic_cast<TavrinLabViewControllerDelegate*>(delegate()))
        opener->labModeWillClose();
    // The posted lambda holds the last reference, so the lab is released on the next turn of the
    // loop.
    if (self)
        platform::RunLoop::main().post([self] {});
}
