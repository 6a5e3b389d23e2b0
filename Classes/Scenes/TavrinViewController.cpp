/*
 * Runs the armchair room: the dog is in one of three modes (reading behind the newspaper, normal,
 * or on the phone), and the mode is kept in the character status and decides what each button,
 * tap, drag and idle tick plays. loadCharacterAnimations builds every animation once and makes the
 * scene their delegate. playCharacterAnimation filters and stamps each start, and
 * characterAnimationDidFinish chains follow-ups; m_animPending carries an animation that waits
 * behind a newspaper fold or a phone drop. Every mode switch goes through changeTavMode, which
 * updates the sound mode, phone button, listen animation and still image together. The about
 * button cycles its images on the main run loop, and the lab is pushed as a
 * TavrinLabViewController that returns through labModeWillClose.
 */
#include "Classes/Scenes/TavrinViewController.h"

#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/CharacterModeListenAnimation.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/QzTavAnalitics.h"
#include "Classes/Engine/RandomRepeatedAnimation.h"
#include "Classes/Engine/RecordingAnimation.h"
#include "Classes/Engine/RepeatedAnimation.h"
#include "Classes/Engine/RepeatedAnimationUntillSoundEnds.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Engine/SpeakHereController.h"
#include "Classes/Engine/SwingingAnimation.h"
#include "Classes/Engine/TalkAnimation.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Scenes/SceneLayout.h"
#include "Classes/Scenes/TouchS.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/Store/TavStatus.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewAnimation.h"

#include <algorithm>

namespace {

// Run-loop keys. Each user of a key calls cancelPrevious before performAfter, so at most one
// hang-up and one about-image switch are pending at a time.
const char* const kHangUp = "hangUp";
const char* const kChangeAboutButtonImage = "changeAboutButtonImage";
// The base scene's own restart of capture, so that its stop and pause cancel this one too.
const char* const kStartRecordingAfterIntKey = "startRecordingAfterInt";

// Monotonic seconds. Every interaction, swipe, swing and reading-touch stamp uses this clock, so a
// change to the wall clock cannot shorten or stretch a quiet period.
double now() { return platform::Clock::monotonic(); }

// Shared by the plain burp and the newspaper burp.
const std::vector<std::string> kBurpSounds = {"burp01", "burp03", "burp04", "burp06", "burp08", "burp09", "burp10",
    "burp11", "burp12"};
// Shared by all four leg pokes: the two in the normal pose and the two behind the newspaper.
const std::vector<std::string> kHarassSounds = {"harass01", "harass02"};

} // namespace

TavrinViewController::TavrinViewController() = default;

TavrinViewController::~TavrinViewController()
{
    // Drops the pending hang-up, about-image switch and capture restart. Their lambdas capture
    // `this` and would otherwise run on a destroyed scene.
    platform::RunLoop::main().cancelAll(this);
    // Clears the lab's delegate if it still points here, so a lab that outlives the room cannot
    // call labModeWillClose on it.
    setTavrinLabViewController(nullptr);
    // The buttons may outlive the scene in a view someone still holds: they must not call it.
    for (const auto* button : {&m_btnTavTelephone, &m_btnTavDrink, &m_btnTavEat, &m_btnTavBlurp, &m_btnTavLab})
        if (*button)
            (*button)->removeTarget(this);
    // Nor may the animations, which others (the cache, a running clock) may still hold.
    for (SoundAnimation* animation : tableAnimations())
        if (animation && animation->delegate() == this)
            animation->setDelegate(nullptr);
}

// Every animation the scene creates, as raw pointers, for the destructor to detach. An entry is
// null when loadCharacterAnimations has not run yet. An animation added in loadCharacterAnimations
// with becomeDelegate belongs in this list too, so that the destructor detaches it.
std::vector<SoundAnimation*> TavrinViewController::tableAnimations() const
{
    std::vector<SoundAnimation*> all = {m_listenAnimation.get(), m_animBlink.get(), m_animPhoneBlink.get(),
        m_animDefault.get(), m_animDefaultNewspaper.get(), m_animTavPst.get(), m_animTavYadayada.get(),
        m_animSwing.get(), m_animSwingImageNewspaper.get(), m_animTavTelephoneRing.get(),
        m_animTavTelephoneAnswer.get(), m_animTavTelephoneDrop.get(), m_animTavTelephoneRingNewspaper.get(),
        m_animTavHeadPoke1.get(), m_animTavHeadPoke2.get(), m_animTavHeadSwipeLeft.get(), m_animTavHeadSwipeRight.get(),
        m_animTavTickling.get(), m_animTavPokeBelly.get(), m_animTavRightArm.get(), m_animTavLeftArm.get(),
        m_animTavRightLeg.get(), m_animTavLeftLeg.get(), m_animTavNewspaperFold.get(), m_animTavNewspaperOpen.get(),
        m_animTavPokePictureBreak.get(), m_animTavPokePictureBreakNewspaper.get(), m_animTavNewspaperLeftLeg.get(),
        m_animTavNewspaperRightLeg.get(), m_animTavNewspaperTurnPage.get(), m_animTavNewspaperPoke.get(),
        m_animTavSnoring.get(), m_animTavDrinkBottle.get(), m_animTavEatCan.get(), m_animTavBurp.get(),
        m_animTavBurpNewspaper.get()};
    // The phone answers and the reading idles live in vectors, so they are appended after the
    // fixed members.
    for (const auto* list : {&m_animTavTelephoneAnwers, &m_animReadingIdleAnimations})
        for (const Animation& animation : *list)
            all.push_back(animation.get());
    return all;
}

void TavrinViewController::setTavStatus(std::shared_ptr<TavStatus> status) { m_tavStatus = std::move(status); }

// Without a status the scene reports reading, which is the mode that loadCharacterAnimations
// starts in.
int32_t TavrinViewController::tavMode() const { return m_tavStatus ? m_tavStatus->tavMode() : TavStatus::kModeReading; }

// ---- The animation table

std::string TavrinViewController::defaultFrame(int32_t index) const
{
    // The frames of "default" are the still poses, as setStaticImage uses them: 0 normal, 1
    // reading, 2 telephone. An index out of range, or a call before "default" is loaded, gives an
    // empty name.
    if (!m_animDefault || index < 0 || size_t(index) >= m_animDefault->images().size())
        return {};
    return m_animDefault->images()[size_t(index)];
}

// Appends `count` copies of still pose `index` to the end of `animation`, so it settles into that
// pose. For example, (yadayada, 1, 3) ends it on the reading pose held for three frames. A missing
// pose only logs, and the animation keeps its own last frame.
void TavrinViewController::addTail(SoundAnimation& animation, int32_t index, int32_t count) const
{
    std::string pose = defaultFrame(index);
    if (pose.empty()) {
        platform::log("Scene: the still pose %d is missing; \"%s\" ends without its tail", int(index),
            animation.imagesFolderName().c_str());
        return;
    }
    animation.extendAnimationAtEndWithFrameAndCount(pose, count);
}

void TavrinViewController::becomeDelegate(const Animation& animation)
{
    // Null-tolerant, so a failed load leaves a null member instead of a crash here.
    if (animation)
        animation->setDelegate(this);
}

void TavrinViewController::loadCharacterAnimations()
{
    // The reading-touch count in harrasTavIfNotEnoughPlayAnimation measures its first gap from
    // load time.
    m_tavReadingModeLastTouchTime = now();
    setRandomAnimationDelayAddedTime(kIdleAddedTime);
    setRandomAnimationDelayVariableTime(kIdleVariableTime);
    // Takes the app delegate's status only if it really is a TavStatus. Otherwise the next step
    // gives the scene a private one, so from here on the status is never null.
    if (!m_tavStatus) {
        if (MimbletAppDelegate* app = MimbletAppDelegate::shared())
            m_tavStatus = std::dynamic_pointer_cast<TavStatus>(app->characterStatus());
    }
    if (!m_tavStatus) {
        platform::log("Scene: no character status to keep the mode in; the scene keeps its own");
        m_tavStatus = std::make_shared<TavStatus>();
    }
    // Reading is set before anything is built, so setStaticImage below already picks still pose 1,
    // and the changeTavMode at the end sees no change of mode.
    m_tavStatus->setTavMode(TavStatus::kModeReading);

    using Sounds = SoundAnimation::Sounds;
    // `sound` wraps one sound name. `plain` loads a folder and makes the scene its delegate.
    // `cached` does the same and also marks the animation as cached.
    auto sound = [](const char* name) { return Sounds(std::vector<std::string>{name}); };
    auto plain = [this](const char* folder, Sounds sounds) {
        Animation animation = SoundAnimation::animationWithFolder(folder, std::move(sounds));
        becomeDelegate(animation);
        return animation;
    };
    auto cached = [&](const char* folder, Sounds sounds) {
        Animation animation = plain(folder, std::move(sounds));
        animation->setIsCachedAnimation(true);
        return animation;
    };

    setTalkAnimation(std::make_shared<TalkAnimation>());
    setRecAnimation(std::make_shared<RecordingAnimation>(AnimRecording::sharedRecording()));
    // The listen animation gets the mode through setCurrentMode in changeTavMode, and its images
    // are indexed by mode in insertUserVoiceIntoRecording.
    m_listenAnimation = CharacterModeListenAnimation::animationWithFolder("listen", std::nullopt);
    m_listenAnimation->setRepeatCount(0);
    setListeningAnim(m_listenAnimation);

    // Blink is registered through addAnimation instead of becomeDelegate.
    m_animBlink = SoundAnimation::animationWithFolder("blink", std::nullopt);
    m_animBlink->setIsCachedAnimation(true);
    addAnimation(m_animBlink);
    m_animPhoneBlink = cached("phone_blink", std::nullopt);

    m_animDefault = SoundAnimation::animationWithFolder("default", std::nullopt);
    // Fewer than three poses only logs. defaultFrame then returns empty names, and the tails and
    // still images that need them are skipped.
    if (m_animDefault->images().size() < 3)
        platform::log("Scene: \"default\" holds %zu of its 3 still poses", m_animDefault->images().size());
    // Needs m_animDefault, so it must follow the load above.
    setStaticImage();
    // Built with no frames of its own and filled from m_animDefault starting at the reading pose.
    // playCharacterRandomAnimation uses it as the plain idle step while reading.
    m_animDefaultNewspaper = std::make_shared<SoundAnimation>("default", std::nullopt, false, false);
    m_animDefaultNewspaper->extendAnimationAtBeginningWithAnimation(*m_animDefault, 1, 2);
    becomeDelegate(m_animDefaultNewspaper);

    // The two talk replies while reading: yadayada for the first three talks, pst after that (see
    // playTalkAnimation).
    m_animTavPst = plain("pst", sound("newspaperPsst01"));
    m_animTavYadayada = plain("yadayada", sound("jadajada"));
    addTail(*m_animTavYadayada, 1, 3);

    // The normal-mode swing settles on pose 0 and the newspaper swing on pose 1. The start
    // position and release are set per drag in setSwingAnimation.
    m_animSwing = SwingingAnimation::animationWithFolder("picture_swing", std::nullopt);
    m_animSwing->setIsCachedAnimation(true);
    addTail(*m_animSwing, 0, 1);
    becomeDelegate(m_animSwing);
    m_animSwingImageNewspaper = SwingingAnimation::animationWithFolder("picture_swing_newspaper", std::nullopt);
    m_animSwingImageNewspaper->setIsCachedAnimation(true);
    addTail(*m_animSwingImageNewspaper, 1, 1);
    becomeDelegate(m_animSwingImageNewspaper);

    // Ring and drop settle on the normal pose. The mode itself switches when the answer and the
    // drop start, in playCharacterAnimation.
    m_animTavTelephoneRing = plain("phone_ring", sound("phoneRing01"));
    addTail(*m_animTavTelephoneRing, 0, 5);
    m_animTavTelephoneAnswer = plain("phone_answer", sound("phoneAnswer"));
    m_animTavTelephoneDrop = plain("phone_drop", sound("phoneDrop02"));
    addTail(*m_animTavTelephoneDrop, 0, 5);

    // These four answers are made delegates later, in the loop near the end, and are not marked
    // cached.
    m_animTavTelephoneAnwers = {
        SoundAnimation::animationWithFolder("phone_yes", sound("yes01")),
        SoundAnimation::animationWithFolder("phone_no", sound("no01")),
        SoundAnimation::animationWithFolder("phone_sillyface", sound("sillyface01")),
        SoundAnimation::animationWithFolder("phone_ho", sound("phoneLaugh")),
    };

    // The reading idles show no frames of their own: the reading pose, held while the sound plays.
    const struct {
        const char* sound;
        int32_t tenths;
    } readingIdles[] = {{"readingHoho", 7}, {"readingHmhmhm", 7}, {"readingHahoho", 15}, {"readingHehehe", 11},
        {"readingHmm", 12}};
    // Cleared first, so a second load does not double the list.
    m_animReadingIdleAnimations.clear();
    for (const auto& idle : readingIdles) {
        auto animation = std::make_shared<SoundAnimation>("readingIdle", sound(idle.sound), false, false);
        // The reading pose is held for `tenths` frames. For example, readingHahoho gets 15 frames
        // and readingHoho gets 7.
        addTail(*animation, 1, idle.tenths);
        m_animReadingIdleAnimations.push_back(std::move(animation));
    }

    // The phone rings while the dog reads. characterAnimationDidFinish follows it with a fold and
    // then the plain ring.
    m_animTavTelephoneRingNewspaper = plain("phone_ring_newspaper", sound("phoneRing01"));
    addTail(*m_animTavTelephoneRingNewspaper, 1, 5);
    m_animTavHeadPoke1 = plain("poke_head1", sound("pokeHead03"));
    addTail(*m_animTavHeadPoke1, 0, 4);
    m_animTavHeadPoke2 = plain("poke_head2", sound("pokeHead04"));
    addTail(*m_animTavHeadPoke2, 0, 4);
    // Each side's field plays the folder drawn for the dog's own side, which is the screen's other one.
    m_animTavHeadSwipeLeft = cached("swipe_right", Sounds({"swipe03", "swipe01", "swipe03", "swipe04"}));
    m_animTavHeadSwipeRight = cached("swipe_left", Sounds({"swipe04", "swipe02", "swipe03", "swipe04"}));

    // The sound loops from the same frame as the images, so each repeat replays sound and frames
    // together.
    m_animTavTickling = RepeatedAnimation::animationWithFolder("tickling", Sounds({"petting01", "petting02"}));
    becomeDelegate(m_animTavTickling);
    m_animTavTickling->setRepeatStartFrame(2);
    m_animTavTickling->setRepeatSoundStartFrame(m_animTavTickling->repeatStartFrame());
    // Frames 2 to 5 twice in a row: the loop is long enough for a finger to keep it going.
    m_animTavTickling->extendAnimationAtFrame(2, *m_animTavTickling, 2, 6);
    m_animTavTickling->setRepeatEndFrame(10);
    m_animTavTickling->setRepeatStartFrameMode(true);

    // The arm and leg fields are mirrored the same way as the swipes. For example,
    // m_animTavRightArm loads "poke_left_arm", and processCharacterTouchWithPoint plays it for the
    // right-arm zone.
    m_animTavPokeBelly = cached("poke_belly", sound("pokeStomack01"));
    m_animTavRightArm = plain("poke_left_arm", sound("harassArm"));
    m_animTavLeftArm = plain("poke_right_arm", sound("harassArm"));
    m_animTavRightLeg = plain("poke_left_leg", kHarassSounds);
    m_animTavLeftLeg = plain("poke_right_leg", kHarassSounds);
    m_animTavNewspaperFold = plain("newspaper_fold", sound("newspaperFold01"));
    m_animTavNewspaperOpen = plain("newspaper_open", sound("newspaperOpen01"));
    m_animTavPokePictureBreak = plain("picture_break", sound("pictureBreak01"));
    addTail(*m_animTavPokePictureBreak, 0, 3);
    m_animTavPokePictureBreakNewspaper = plain("picture_break_newspaper", sound("pictureBreak01"));
    addTail(*m_animTavPokePictureBreakNewspaper, 1, 3);
    m_animTavNewspaperLeftLeg = plain("newspaper_right_leg", kHarassSounds);
    m_animTavNewspaperRightLeg = plain("newspaper_left_leg", kHarassSounds);
    m_animTavNewspaperTurnPage = plain("newspaper_turn", sound("newspaperTurn01"));
    // The page-turn sound starts at frame 1, not at the first frame.
    m_animTavNewspaperTurnPage->setSoundFrameStart(1);
    m_animTavNewspaperPoke = plain("newspaper_poke", sound("newspaperPoke01"));
    m_animTavSnoring = plain("snoring", Sounds({"snoring01", "snoring02", "snoring03", "snoring04", "snoring05"}));

    // Drinking: a start sound from frame 6, then frames 29 to 31 repeated with the repeat sounds,
    // then the end sound at frame 32, just past the loop. The repeat count is set from a minimum
    // of 3 and a variable part of 4. The tail holds the normal pose for 12 frames.
    m_animTavDrinkBottle = RandomRepeatedAnimation::animationWithFolder("bottle", sound("bottleStart01"),
        Sounds({"bottleRepeat01", "bottleRepeat02"}), sound("bottleEnd01"));
    becomeDelegate(m_animTavDrinkBottle);
    m_animTavDrinkBottle->setRepeatStartFrame(29);
    m_animTavDrinkBottle->setRepeatEndFrame(31);
    m_animTavDrinkBottle->setSoundFrameStart(6);
    m_animTavDrinkBottle->setRepeateSoundFrameStart(m_animTavDrinkBottle->repeatStartFrame());
    m_animTavDrinkBottle->setEndedSoundFrameStart(32);
    addTail(*m_animTavDrinkBottle, 0, 12);
    m_animTavDrinkBottle->setVariableRepeatCount(4);
    m_animTavDrinkBottle->setMinRepeatCount(3);

    // Eating follows the same pattern: the loop is frames 28 to 36 and the end sound comes at 37,
    // right after it. The minimum repeat count is 2.
    m_animTavEatCan = RandomRepeatedAnimation::animationWithFolder("can", sound("eatCanStart01"),
        Sounds({"eatCanRepeat04", "eatCanRepeat05", "eatCanRepeat06"}), sound("eatCanEnd01"));
    becomeDelegate(m_animTavEatCan);
    m_animTavEatCan->setRepeatStartFrame(28);
    m_animTavEatCan->setRepeatEndFrame(36);
    m_animTavEatCan->setSoundFrameStart(1);
    m_animTavEatCan->setRepeateSoundFrameStart(m_animTavEatCan->repeatStartFrame());
    m_animTavEatCan->setEndedSoundFrameStart(37);
    m_animTavEatCan->setVariableRepeatCount(4);
    m_animTavEatCan->setMinRepeatCount(2);
    addTail(*m_animTavEatCan, 0, 5);

    // Frames 2 to 5 loop while the burp sound plays.
    m_animTavBurp = RepeatedAnimationUntillSoundEnds::animationWithFolder("burp", kBurpSounds);
    becomeDelegate(m_animTavBurp);
    m_animTavBurp->setLoopStartFrame(2);
    m_animTavBurp->setLoopEndFrame(5);
    m_animTavBurp->setRepeatStartFrame(2);

    // Behind the newspaper: the reading pose, the paper shaking, the reading pose again.
    m_animTavBurpNewspaper = std::make_shared<RepeatedAnimationUntillSoundEnds>("burp", kBurpSounds, false, false);
    becomeDelegate(m_animTavBurpNewspaper);
    {
        auto shaking = SoundAnimation::animationWithFolder("burp_newspaper", std::nullopt);
        addTail(*m_animTavBurpNewspaper, 1, 1);
        m_animTavBurpNewspaper->extendAnimationAtEndWithAnimation(*shaking);
        addTail(*m_animTavBurpNewspaper, 1, 1);
    }
    m_animTavBurpNewspaper->setLoopStartFrame(1);
    m_animTavBurpNewspaper->setLoopEndFrame(5);
    m_animTavBurpNewspaper->setRepeatStartFrame(1);

    // The answers and idles were built outside `plain`, so they get the scene as delegate here.
    for (const Animation& answer : m_animTavTelephoneAnwers)
        becomeDelegate(answer);
    for (const Animation& idle : m_animReadingIdleAnimations)
        becomeDelegate(idle);
    // The mode is already reading, so this starts no timer and logs no duration. It still applies
    // the sound mode, listen mode, counters and still image for reading.
    changeTavMode(TavStatus::kModeReading);
}

// Sets the class-wide start image of SoundAnimation to the still pose of the current mode. For an
// unknown mode, or a missing pose, the previous image stays.
void TavrinViewController::setStaticImage()
{
    int32_t index;
    switch (tavMode()) {
    case TavStatus::kModeReading:
        index = 1;
        break;
    case TavStatus::kModeNormal:
        index = 0;
        break;
    case TavStatus::kModeTelephone:
        index = 2;
        break;
    default:
        return;
    }
    std::string pose = defaultFrame(index);
    if (pose.empty()) {
        platform::log("Scene: the still pose %d is missing; the still image stays", int(index));
        return;
    }
    SoundAnimation::setAnimationStartImagePath(pose);
}

// ---- Modes

void TavrinViewController::changeTavMode(int32_t mode)
{
    int32_t left = tavMode();
    // Only a real change stamps the interaction time, restarts the idle timer, and closes the span
    // of the mode being left. Every call, even for the same mode, reapplies the steps below.
    if (mode != left) {
        m_tavLastInteractionTime = now();
        resetIdleTimer();
        // While paused the mode's span was closed by the pause, and the resume starts a new one.
        if (m_modeClockRunning)
            QzTavAnalitics::sharedQzAnalitics().logArmchairDurationForMode(left);
    }
    changeTavSoundMode(mode);
    switch (mode) {
    case TavStatus::kModeNormal:
        setTelephoneButtonRed(false);
        break;
    case TavStatus::kModeTelephone:
        // Entering the phone starts the hang-up countdown, which the answers and the listening
        // keep pushing back.
        schedulePhoneDrop();
        setTelephoneButtonRed(true);
        break;
    case TavStatus::kModeReading:
        // Entering reading, or reapplying it, starts the touch and talk counters over. The third
        // touch then folds again and the fourth talk answers with pst again.
        m_tavReadingModeTouchCount = 0;
        m_tavReadingModeTalkingHarasstCount = 0;
        setTelephoneButtonRed(false);
        break;
    default:
        break;
    }
    if (m_tavStatus)
        m_tavStatus->setTavMode(mode);
    if (m_listenAnimation)
        m_listenAnimation->setCurrentMode(mode);
    setStaticImage();
}

void TavrinViewController::changeTavSoundMode(int32_t mode)
{
    // Only the phone gets phone sound processing. Reading and normal share the character's.
    setSoundMode(
        mode == TavStatus::kModeTelephone ? SoundProcessing::kSoundModePhone : SoundProcessing::kSoundModeCharacter);
}

void TavrinViewController::resetCharacterMode()
{
    // Only the phone mode is left, to normal; reading and normal stay as they are. Used on coming
    // back from the lab or the share screen.
    if (tavMode() == TavStatus::kModeTelephone)
        changeTavMode(TavStatus::kModeNormal);
}

void TavrinViewController::schedulePhoneDrop()
{
    // Cancelling first makes each call restart the kPhoneDropDelay countdown instead of stacking
    // hang-ups.
    platform::RunLoop::main().cancelPrevious(this, kHangUp);
    platform::RunLoop::main().performAfter(this, kHangUp, kPhoneDropDelay, [this] { hangUp(); });
}

bool TavrinViewController::shouldSchedulePhoneDrop(SoundAnimation* animation) const
{
    // On the phone, listening, talking and each answer count as activity that postpones the
    // hang-up.
    if (!animation || tavMode() != TavStatus::kModeTelephone)
        return false;
    if (animation == listeningAnim().get() || animation == talkAnimation().get())
        return true;
    return std::any_of(m_animTavTelephoneAnwers.begin(), m_animTavTelephoneAnwers.end(),
        [animation](const Animation& answer) { return answer.get() == animation; });
}

void TavrinViewController::hangUp()
{
    // A hang-up that fires after the phone was already left does nothing.
    if (tavMode() != TavStatus::kModeTelephone)
        return;
    // Never in the middle of an exchange: the dog hangs up only once the user has been quiet a while.
    if (isRunning(listeningAnim().get()) || isRunning(talkAnimation().get())) {
        schedulePhoneDrop();
        return;
    }
    playAnimation(m_animTavTelephoneDrop);
}

bool TavrinViewController::isCurrent(const SoundAnimation* animation) const
{
    // Running means current and not paused. A paused current animation counts as free for new
    // touches in several checks below.
    return animation && currAnimation().get() == animation;
}

bool TavrinViewController::isRunning(const SoundAnimation* animation) const
{
    return isCurrent(animation) && !animation->animationPaused();
}

// ---- Starting and ending animations

TavrinViewController::Animation TavrinViewController::playCharacterAnimation(const Animation& animation)
{
    // Returns the animation that will actually play, which may differ from the one asked for.
    Animation chosen = animation;
    if (!chosen)
        return chosen;
    SoundAnimation* a = chosen.get();
    // With violence off, every head poke, the belly poke and both swipes become tickling. The rest
    // of this method then sees tickling, so it stamps the swipe time.
    if (!violenceEnabled()
        && (a == m_animTavHeadPoke1.get() || a == m_animTavHeadPoke2.get() || a == m_animTavPokeBelly.get()
            || a == m_animTavHeadSwipeLeft.get() || a == m_animTavHeadSwipeRight.get())) {
        chosen = m_animTavTickling;
        a = chosen.get();
    }
    Animation current = currAnimation();
    // Both burps are given the animation being replaced, through checkIfBetweenOtherAnimation.
    if (m_animTavBurp)
        m_animTavBurp->checkIfBetweenOtherAnimation(current.get());
    if (m_animTavBurpNewspaper)
        m_animTavBurpNewspaper->checkIfBetweenOtherAnimation(current.get());

    // These stamps drive the lockouts in touchesInCharacterMoved. A drag within kSwipeSwingLockout
    // of a swipe or tickle starts no swing, and one within that time of a swing starts no head
    // swipe.
    if (a == m_animTavHeadSwipeLeft.get() || a == m_animTavHeadSwipeRight.get() || a == m_animTavTickling.get())
        m_tavLastSwipeTime = now();
    if (a == m_animSwing.get() || a == m_animSwingImageNewspaper.get())
        m_tavLastSwingTime = now();
    if (shouldSchedulePhoneDrop(a))
        schedulePhoneDrop();
    // Idle starts are not interaction. The quiet time therefore keeps growing and can reach the
    // newspaper opening in normal mode or snoring while reading.
    if (!isIdleAnimation(a))
        m_tavLastInteractionTime = now();
    // What waits behind a fold or a hang-up is for that animation's end only: anything else that starts
    // cuts the chain, so the dog never does it later unasked.
    if (a != m_animTavNewspaperFold.get() && a != m_animTavTelephoneDrop.get())
        m_animPending = nullptr;

    // The mode switches when these start, not when they end, so touches during a fold or drop
    // already see the new mode.
    if (a == m_animTavNewspaperFold.get())
        changeTavMode(TavStatus::kModeNormal);
    else if (a == m_animTavNewspaperOpen.get())
        changeTavMode(TavStatus::kModeReading);
    else if (a == m_animTavTelephoneAnswer.get())
        changeTavMode(TavStatus::kModeTelephone);
    else if (a == m_animTavTelephoneDrop.get())
        changeTavMode(TavStatus::kModeNormal);

    // Read by stopCharacterAnimationRecording and cleared by startCharacterAnimationRecording.
    if (a == m_animTavTelephoneAnswer.get())
        m_isTelephoneCallRecorded = true;
    return chosen;
}

bool TavrinViewController::isIdleAnimation(const SoundAnimation* animation) const
{
    // The newspaper pose is an idle step too: it must not keep the reading dog from falling asleep.
    if (animation == m_animBlink.get() || animation == m_animTavNewspaperTurnPage.get()
        || animation == m_animTavSnoring.get() || animation == m_animDefaultNewspaper.get())
        return true;
    // The reading idles count as idle too, so laughing over the paper does not postpone snoring.
    return std::any_of(m_animReadingIdleAnimations.begin(), m_animReadingIdleAnimations.end(),
        [animation](const Animation& idle) { return idle.get() == animation; });
}

bool TavrinViewController::canPlayCharacterAnimation(SoundAnimation* animation)
{
    Animation current = currAnimation();
    // Tickling is given the current animation before the checks that depend on its state.
    if (m_animTavTickling)
        m_animTavTickling->checkIfBetweenOtherAnimation(current.get());
    // While tickling runs, head pokes and swipes are refused. The belly poke is not in this list.
    if (isRunning(m_animTavTickling.get())
        && (animation == m_animTavHeadPoke1.get() || animation == m_animTavHeadPoke2.get()
            || animation == m_animTavHeadSwipeLeft.get() || animation == m_animTavHeadSwipeRight.get()))
        return false;
    // With nothing current, or with the current animation paused, any animation may start.
    if (!current || current->animationPaused())
        return true;
    // Folding the newspaper is never cut short.
    return current != m_animTavNewspaperFold;
}

bool TavrinViewController::shouldListenDuringAnimation(SoundAnimation* animation)
{
    // The dog does not listen while the picture swings.
    return animation != m_animSwing.get() && animation != m_animSwingImageNewspaper.get();
}

bool TavrinViewController::shouldResetIdleAnimationTimer(SoundAnimation* animation)
{
    // Blink and the newspaper pose leave the idle timer running, so the idle steps follow one
    // another on schedule.
    return animation != m_animBlink.get() && animation != m_animDefaultNewspaper.get();
}

bool TavrinViewController::shouldStopPlayingAudioAfterAnimation(SoundAnimation* animation)
{
    // Their sounds may outlast their frames and run on into what follows (whose start stops them).
    return animation != m_animTavTelephoneRingNewspaper.get() && animation != m_animTavTelephoneDrop.get()
        && animation != m_animTavNewspaperFold.get() && animation != m_animTavTelephoneRing.get()
        && animation != m_animTavNewspaperTurnPage.get();
}

// Returns false after starting a follow-up itself, and true when it has started nothing.
bool TavrinViewController::characterAnimationDidFinish(SoundAnimation* animation)
{
    // While reading, each animation except snoring restarts the idle timer when it ends.
    if (tavMode() == TavStatus::kModeReading && animation != m_animTavSnoring.get())
        resetIdleTimer();
    if (shouldSchedulePhoneDrop(animation))
        schedulePhoneDrop();
    // The chain runs ring behind the newspaper, then fold, then the plain ring, then the answer.
    // The fold switches to normal mode and the answer switches to the phone.
    if (animation == m_animTavTelephoneRingNewspaper.get()) {
        playAnimation(m_animTavNewspaperFold);
        waitBehind(m_animTavNewspaperFold.get(), m_animTavTelephoneRing.get());
        return false;
    }
    if ((animation == m_animTavNewspaperFold.get() || animation == m_animTavTelephoneDrop.get()) && m_animPending) {
        // owned turns the raw pointer back into the shared animation. The pointer is cleared
        // before playing, so the pending animation plays once.
        Animation next = owned(m_animPending);
        m_animPending = nullptr;
        playAnimation(next);
        return false;
    }
    if (animation == m_animTavTelephoneRing.get()) {
        playAnimation(m_animTavTelephoneAnswer);
        return false;
    }
    // After a page turn there is a one-in-four chance (low two bits equal 1) that a random reading
    // idle follows.
    if (animation == m_animTavNewspaperTurnPage.get() && (platform::random32() & 3) == 1
        && !m_animReadingIdleAnimations.empty()) {
        playAnimation(m_animReadingIdleAnimations[platform::random32() % m_animReadingIdleAnimations.size()]);
        return false;
    }
    return true;
}

TavrinViewController::Animation TavrinViewController::owned(SoundAnimation* animation) const
{
    // Works only for animations held by a shared_ptr, which holds for everything waitBehind stores
    // here.
    return animation ? animation->shared_from_this() : nullptr;
}

void TavrinViewController::playCharacterRandomAnimation(bool idleIntervalElapsed)
{
    // For example, in normal mode, once more than kQuietTime has passed since the last non-idle
    // start, the dog opens the newspaper and goes back to reading.
    double quiet = now() - m_tavLastInteractionTime;
    switch (tavMode()) {
    case TavStatus::kModeNormal:
        if (quiet > kQuietTime)
            playAnimation(m_animTavNewspaperOpen);
        else
            playAnimation(m_animBlink);
        break;
    case TavStatus::kModeReading:
        // With nothing current, a page turn starts the reading cycle. After that come snoring when
        // quiet, a page turn when the idle interval has elapsed, and the newspaper pose otherwise.
        if (!currAnimation())
            playAnimation(m_animTavNewspaperTurnPage);
        else if (quiet > kQuietTime)
            playAnimation(m_animTavSnoring);
        else if (idleIntervalElapsed)
            playAnimation(m_animTavNewspaperTurnPage);
        else
            playAnimation(m_animDefaultNewspaper);
        break;
    case TavStatus::kModeTelephone:
        playAnimation(m_animPhoneBlink);
        break;
    default:
        break;
    }
}

bool TavrinViewController::playTalkAnimation()
{
    switch (tavMode()) {
    case TavStatus::kModeNormal:
        return MimbletViewController::playTalkAnimation();
    case TavStatus::kModeReading:
        // The counter is reset only by changeTavMode for reading. The first three talks get
        // yadayada and every later one gets pst.
        if (m_tavReadingModeTalkingHarasstCount < 3) {
            m_tavReadingModeTalkingHarasstCount += 1;
            playAnimation(m_animTavYadayada);
        } else {
            playAnimation(m_animTavPst);
        }
        return true;
    case TavStatus::kModeTelephone:
        // On the phone the user's voice goes into the recording as it is, with no flush, before a
        // random answer plays.
        insertUserVoiceIntoRecording(false);
        if (!m_animTavTelephoneAnwers.empty())
            playAnimation(m_animTavTelephoneAnwers[platform::random32() % m_animTavTelephoneAnwers.size()]);
        return true;
    default:
        return true;
    }
}

// ---- The phone, eating and drinking

void TavrinViewController::insertUserVoiceIntoRecording(bool flush)
{
    SpeakHereController* controller = audioController();
    if (!controller)
        return;
    SoundProcessing* processor = controller->recorder()->GetSoundProcessing();
    AnimRecording& recording = AnimRecording::sharedRecording();
    // The flush case runs only on the phone: from touchTelephone while listening, and from
    // processBufferedAnimationRecording.
    if (flush) {
        // The processor may be flushed and copied only once capture no longer feeds it; capture comes
        // back as after an interrupted listening.
        if (controller->recorder()->IsRunning()) {
            // Capture restarts after kRestartCaptureDelay under the base's own key, so the base's
            // stop or pause can cancel it.
            stopAudioRecording();
            platform::RunLoop::main().performAfter(this, kStartRecordingAfterIntKey, kRestartCaptureDelay,
                [this] { startRecordingAfterInt(); });
        }
        processor->FlushProcessingBuffer();
        recording.markListeningStop();
    }
    // The recording is moved forward by the returned sample count in seconds. For example, a count
    // equal to kSampleRate moves it forward by one second.
    int32_t samples = recording.addAudioFromSoundProcessingBufferToSoundStartMark(processor);
    // The listening pose of this mode, as the listening animation draws it on its drawing steps.
    const std::vector<std::string>& poses = m_listenAnimation ? m_listenAnimation->images()
                                                              : std::vector<std::string>();
    int32_t mode = tavMode();
    // The pose is chosen by using the mode value as an index into the listen images. An index out
    // of range adds no image.
    if (mode >= 0 && size_t(mode) < poses.size())
        recording.addImage(poses[size_t(mode)]);
    recording.seekRecordingForward(double(samples) / double(AQRecorder::kSampleRate));
    // Clears the captured audio so the same voice is not added again next time.
    recording.clearAudioBufferFromRecordingTime(false);
}

void TavrinViewController::scheduleAnimationForTouch(const Animation& animation)
{
    switch (tavMode()) {
    case TavStatus::kModeNormal:
        // In normal mode the animation plays at once. In the other modes it waits in m_animPending
        // until the fold or hang-up ends.
        playAnimation(animation);
        break;
    case TavStatus::kModeReading:
        playAnimation(m_animTavNewspaperFold);
        waitBehind(m_animTavNewspaperFold.get(), animation.get());
        break;
    case TavStatus::kModeTelephone:
        playAnimation(m_animTavTelephoneDrop);
        waitBehind(m_animTavTelephoneDrop.get(), animation.get());
        break;
    default:
        break;
    }
}

void TavrinViewController::waitBehind(SoundAnimation* carrier, SoundAnimation* animation)
{
    // Only a fold or hang-up that really plays carries the animation: else it would come at some later one.
    m_animPending = isRunning(carrier) ? animation : nullptr;
}

void TavrinViewController::harrasTavIfNotEnoughPlayAnimation(const Animation& animation)
{
    double time = now();
    // Touches less than kQuietTime apart count up, and a longer gap starts again at 1. At the
    // third close touch the newspaper folds instead, and the count goes back to 0.
    if (time - m_tavReadingModeLastTouchTime < kQuietTime)
        m_tavReadingModeTouchCount += 1;
    else
        m_tavReadingModeTouchCount = 1;
    m_tavReadingModeLastTouchTime = time;
    if (m_tavReadingModeTouchCount < 3) {
        playAnimation(animation);
    } else {
        m_tavReadingModeTouchCount = 0;
        playAnimation(m_animTavNewspaperFold);
    }
}

bool TavrinViewController::isHarrastAnimationInProgress() const
{
    // Any running newspaper animation, the page turn included, stops a drag behind the paper from
    // starting another.
    for (const Animation* harassing :
        {&m_animTavNewspaperPoke, &m_animTavNewspaperLeftLeg, &m_animTavNewspaperRightLeg, &m_animTavNewspaperTurnPage})
        if (isRunning(harassing->get()))
            return true;
    return false;
}

// ---- Recording, pause and resume

void TavrinViewController::startCharacterAnimationRecording() { m_isTelephoneCallRecorded = false; }

void TavrinViewController::processBufferedAnimationRecording(const Animation& animation)
{
    // On the phone the dog answers nothing: the user's own voice goes into the recording.
    if (tavMode() == TavStatus::kModeTelephone && animation && animation == listeningAnim()) {
        insertUserVoiceIntoRecording(true);
        return;
    }
    MimbletViewController::processBufferedAnimationRecording(animation);
}

void TavrinViewController::stopRecording()
{
    // Stops only a recording in progress, so opening the lab with none running does nothing here.
    if (AnimRecording::sharedRecording().isRecording())
        stopAnimationRecording(false, false);
}

void TavrinViewController::setTavrinLabViewController(std::shared_ptr<TavrinLabViewController> lab)
{
    // Detaches the previous lab only if it still reports to this scene.
    if (m_tavrinLabViewController && m_tavrinLabViewController->delegate() == this)
        m_tavrinLabViewController->setDelegate(nullptr);
    m_tavrinLabViewController = std::move(lab);
}

void TavrinViewController::touchLab()
{
    if (!canMakeAction())
        return;
    // The order matters: recording stops and ads hide before the room pauses and the lab is
    // pushed.
    stopRecording();
    showAds(false);
    // The lab's sound player takes the session over; the room keeps it active meanwhile.
    pauseAnimations(false);
    logUITouch("button_lab");
    QzTavAnalitics::sharedQzAnalitics().resetLabModeDuration();
    auto lab = std::make_shared<TavrinLabViewController>();
    // The lab gets the room's own status, so tubes, purchases and mode live in one object.
    lab->setStatus(m_tavStatus);
    lab->setDelegate(this);
    setTavrinLabViewController(lab);
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    // Prefers the app delegate's navigation controller, then the scene's own. With neither, the
    // lab is dropped unopened, but it remains the scene's lab until the next set.
    platform::NavigationController* navigation = app && app->navController() ? app->navController().get()
                                                                             : navigationController();
    if (navigation)
        navigation->pushViewController(lab, true);
    else
        platform::log("Scene: no navigation controller to open the lab in");
}

void TavrinViewController::labModeWillClose()
{
    // Counts the return as interaction, so the dog does not open the paper or snore at once.
    m_tavLastInteractionTime = now();
    showAds(true);
    setStaticImage();
    setTavrinLabViewController(nullptr);
    // A call interrupted by the lab comes back in normal mode.
    resetCharacterMode();
    MimbletViewController::resumeAnimations();
    // Resumed animations start from a blink, on the still image restored just above.
    playAnimation(m_animBlink);
}

void TavrinViewController::shareMainViewDidClose()
{
    // The share screen also ends a call before the base handles its close.
    resetCharacterMode();
    MimbletViewController::shareMainViewDidClose();
}

void TavrinViewController::stopCharacterAnimationRecording()
{
    QzAnalitics::event("VideoRecording", {{"containsTelephoneCall", m_isTelephoneCallRecorded ? "YES" : "NO"}});
}

void TavrinViewController::pauseCharacterAnimations()
{
    // A pending follow-up dies with the pause, so nothing plays unasked after the resume.
    m_animPending = nullptr;
    // A pause while paused adds nothing: the span was closed by the first one.
    if (m_modeClockRunning)
        QzTavAnalitics::sharedQzAnalitics().logArmchairDurationForMode(tavMode());
    // Stays false until the resume, so mode changes while paused log nothing.
    m_modeClockRunning = false;
}

void TavrinViewController::resumeCharacterAnimations()
{
    // Opens a new span for the current mode.
    QzTavAnalitics::sharedQzAnalitics().resetArmchairModeDuration();
    m_modeClockRunning = true;
    scheduleAboutButtonImageRotation();
    m_tavLastInteractionTime = now();
    // A call that was in progress gets a full hang-up countdown again.
    if (tavMode() == TavStatus::kModeTelephone)
        schedulePhoneDrop();
}

// The idle tick period, which playCharacterRandomAnimation serves.
void TavrinViewController::initCharacterViews() { setRandomAnimationDelay(float(kIdleStepDelay)); }

void TavrinViewController::updateAppProviderOffers()
{
    if (m_tavStatus)
        m_tavStatus->updateAppProviderOffers();
}

// ---- Controls

void TavrinViewController::setTelephoneButtonRed(bool red)
{
    if (!m_btnTavTelephone)
        return;
    bool tablet = platform::Screen::main().isTablet();
    // For example, red on a tablet gives "phoneRed-120.png" and green on a phone gives
    // "phoneGreen-60.png". A missing image logs and the button still gets it, which may be null.
    std::string name = std::string(red ? "phoneRed" : "phoneGreen") + (tablet ? "-120.png" : "-60.png");
    std::shared_ptr<platform::Image> image = platform::Image::named(name);
    if (!image)
        platform::log("Scene: the phone button's image \"%s\" is missing", name.c_str());
    m_btnTavTelephone->setImage(image);
}

// Shows or hides the five scene buttons together; a null button is skipped.
void TavrinViewController::toggleCharacterControls(bool show)
{
    for (const auto* button : {&m_btnTavBlurp, &m_btnTavEat, &m_btnTavDrink, &m_btnTavTelephone, &m_btnTavLab})
        if (*button)
            (*button)->setHidden(!show);
}

// ---- The about button

void TavrinViewController::showAboutImage(const std::string& name)
{
    if (!m_aboutButton)
        return;
    std::shared_ptr<platform::Image> image = platform::Image::named(name);
    // A missing image logs and is set anyway, which may be null.
    if (!image)
        platform::log("Scene: the about button's image \"%s\" is missing", name.c_str());
    m_aboutButton->setImage(image);
}

void TavrinViewController::flipAboutImage(const std::string& name)
{
    if (!m_aboutButton)
        return;
    // The name is captured by value because the flip finishes after this call returns.
    platform::ViewAnimation::transition(*m_aboutButton, platform::ViewTransition::FlipFromLeft, 0.5,
        platform::AnimationCurve::EaseInOut, [this, name] { showAboutImage(name); });
}

void TavrinViewController::scheduleAboutButtonImageRotation()
{
    bool tablet = platform::Screen::main().isTablet();
    std::string info = tablet ? "Info2Ipad.png" : "Info2.png";
    showAboutImage(info);
    // An index other than 0 means a rotation has already been built. Paused scenes build none;
    // they only show the info image.
    if (m_aboutImagesArrayIndex != 0 || animationsPaused())
        return;
    // The configuration's social links; "0" switches a link's image off.
    std::shared_ptr<AppsGridNews> config = AppsGridNews::sharedAppsGridNews();
    bool facebook = config->aboutFBLink() != "0";
    bool twitter = config->aboutTWLink() != "0";
    // With both links on the list is info, fb, info, tw, info, fb, info, tw, info: nine entries,
    // each social image between two info images.
    m_aboutImagesArray = {info};
    for (int round = 0; round < 2; ++round) {
        if (facebook) {
            m_aboutImagesArray.push_back(tablet ? "facebookT25Ipad.png" : "facebookT25.png");
            m_aboutImagesArray.push_back(info);
        }
        if (twitter) {
            m_aboutImagesArray.push_back(tablet ? "twitterT25Ipad.png" : "twitterT25.png");
            m_aboutImagesArray.push_back(info);
        }
    }
    // With both links off only the info image shows, and the index stays 0, so a later call can
    // build the list again.
    if (!facebook && !twitter)
        return;
    showAboutImage(m_aboutImagesArray[0]);
    m_aboutImagesArrayIndex = 1;
    scheduleAboutButtonSwitch();
}

void TavrinViewController::scheduleAboutButtonSwitch()
{
    if (animationsPaused())
        return;
    platform::RunLoop::main().cancelPrevious(this, kChangeAboutButtonImage);
    // The info image stays long; each social image shows only briefly.
    double delay = (m_aboutImagesArrayIndex % 2 == 1) ? 10.5 : 1.5;
    platform::RunLoop::main().performAfter(this, kChangeAboutButtonImage, delay, [this] { changeAboutButtonImage(); });
}

void TavrinViewController::changeAboutButtonImage()
{
    // Past the end nothing happens. The last entry is the info image, so the rotation ends on it.
    if (size_t(m_aboutImagesArrayIndex) >= m_aboutImagesArray.size())
        return;
    flipAboutImage(m_aboutImagesArray[size_t(m_aboutImagesArrayIndex)]);
    m_aboutImagesArrayIndex += 1;
    // When the last entry has shown, the index equals the list size.
    // scheduleAboutButtonImageRotation then only shows the info image, because the index is not 0.
    if (size_t(m_aboutImagesArrayIndex) < m_aboutImagesArray.size())
        scheduleAboutButtonSwitch();
}

// ---- Buttons

void TavrinViewController::touchTelephone()
{
    if (!canMakeAction())
        return;
    switch (tavMode()) {
    case TavStatus::kModeReading:
        playAnimation(m_animTavTelephoneRingNewspaper);
        break;
    case TavStatus::kModeNormal:
        playAnimation(m_animTavTelephoneRing);
        break;
    case TavStatus::kModeTelephone:
        // A hang-up during listening first puts the voice heard so far into the recording.
        if (isRunning(listeningAnim().get()))
            insertUserVoiceIntoRecording(true);
        playAnimation(m_animTavTelephoneDrop);
        break;
    default:
        break;
    }
}

void TavrinViewController::touchDrink()
{
    if (!canMakeAction())
        return;
    // Behind the paper or on the phone, the drink follows a fold or hang-up; see
    // scheduleAnimationForTouch.
    scheduleAnimationForTouch(m_animTavDrinkBottle);
    logUITouch("button_drink");
}

void TavrinViewController::touchEat()
{
    if (!canMakeAction())
        return;
    scheduleAnimationForTouch(m_animTavEatCan);
    logUITouch("button_eat");
}

void TavrinViewController::touchBurp()
{
    if (!canMakeAction())
        return;
    switch (tavMode()) {
    case TavStatus::kModeNormal:
        playAnimation(m_animTavBurp);
        break;
    case TavStatus::kModeTelephone:
        // A burp ends a call at once, without the hang-up animation.
        changeTavMode(TavStatus::kModeNormal);
        playAnimation(m_animTavBurp);
        break;
    case TavStatus::kModeReading:
        playAnimation(m_animTavBurpNewspaper);
        break;
    default:
        break;
    }
    logUITouch("button_burp");
}

void TavrinViewController::logUITouch(const std::string& name)
{
    // Normal mode adds no prefix. For example, a drink tapped while reading may log
    // "reading_button_drink".
    std::string prefix;
    if (tavMode() == TavStatus::kModeReading)
        prefix = "reading_";
    else if (tavMode() == TavStatus::kModeTelephone)
        prefix = "telephone_";
    QzAnalitics::event("UITouches", {{"touches", prefix + name}});
}

// ---- The scene's controls

void TavrinViewController::loadView()
{
    // The controls are added to the base's view, so it must exist first.
    MimbletViewController::loadView();
    loadControls();
}

void TavrinViewController::viewDidLoad()
{
    MimbletViewController::viewDidLoad();
    // Exclusive touch stops two of these controls from being pressed at once.
    for (const auto* button : {&m_btnTavBlurp, &m_btnTavDrink, &m_btnTavEat, &m_btnTavLab})
        if (*button)
            (*button)->setExclusiveTouch(true);
    for (const auto* button : {&aboutButton(), &recordVideoButton(), &btnGrid()})
        if (*button)
            (*button)->setExclusiveTouch(true);
}

void TavrinViewController::viewDidAppear(bool animated)
{
    MimbletViewController::viewDidAppear(animated);
    // Back from the lab or a screen over it: what arrived meanwhile shows now.
    if (MimbletAppDelegate* app = MimbletAppDelegate::shared())
        if (const std::shared_ptr<CharacterStatus>& status = app->characterStatus())
            status->checkForPendingRewardsToShowInViewController(this);
}

void TavrinViewController::viewDidUnload()
{
    MimbletViewController::viewDidUnload();
    // Only the buttons are released here; the zones are frames and stay as they are.
    for (auto* button : {&m_btnTavTelephone, &m_btnTavDrink, &m_btnTavEat, &m_btnTavBlurp, &m_btnTavLab}) {
        if (!*button)
            continue;
        (*button)->removeTarget(this);
        (*button)->removeFromSuperview();
        button->reset();
    }
}

std::shared_ptr<platform::Button> TavrinViewController::makeButton(const std::string& name,
    void (TavrinViewController::*action)())
{
    // A button missing from the layout gives null. Every user of these members checks for null
    // first.
    std::optional<SceneLayout::Button> entry = sceneLayout().button(name);
    if (!entry) {
        platform::log("Scene: the layout has no \"%s\" button", name.c_str());
        return nullptr;
    }
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame(entry->frame);
    if (!entry->image.empty())
        button->setImage(platform::Image::named(entry->image));
    // The member pointer runs on touch up inside. The destructor and viewDidUnload remove this
    // target.
    if (action)
        button->addTarget(this, platform::ControlEvent::TouchUpInside, [this, action] { (this->*action)(); });
    view()->addSubview(button);
    return button;
}

void TavrinViewController::loadControls()
{
    // Zones are frames only: they are not in the view tree, so every finger reaches the character.
    auto zone = [this](const char* name) {
        std::optional<platform::Rect> frame = sceneLayout().zone(name);
        if (!frame)
            platform::log("Scene: the layout has no \"%s\" zone", name);
        // A zone missing from the layout logs and becomes an empty frame, which zoneContains
        // matches with no finger.
        return std::make_shared<platform::View>(frame.value_or(platform::Rect()));
    };
    m_btnTavLeftArm = zone("leftArm");
    m_btnTavRightArm = zone("rightArm");
    m_btnTavLeftLeg = zone("leftLeg");
    m_btnTavRightLeg = zone("rightLeg");
    m_btnTavNewsPaper = zone("newsPaper");
    m_btnTavReadingMode = zone("readingMode");
    m_btnTavTelephoneImage = zone("telephoneImage");
    m_btnTavPicture = zone("picture");

    m_btnTavTelephone = makeButton("telephone", &TavrinViewController::touchTelephone);
    m_btnTavDrink = makeButton("drink", &TavrinViewController::touchDrink);
    m_btnTavEat = makeButton("eat", &TavrinViewController::touchEat);
    m_btnTavBlurp = makeButton("burp", &TavrinViewController::touchBurp);
    m_btnTavLab = makeButton("lab", &TavrinViewController::touchLab);
    // Colours the phone button for the mode the status already holds.
    setTelephoneButtonRed(tavMode() == TavStatus::kModeTelephone);
}

platform::Rect TavrinViewController::pictureRect()
{
    // Fixed rectangles by device. Taps and swing starts use this, while keeping hold of a running
    // swing uses the picture zone m_btnTavPicture.
    return platform::Screen::main().isTablet() ? platform::Rect(469, 77, 158, 184) : platform::Rect(205, 26, 76, 89);
}

bool TavrinViewController::zoneContains(const std::shared_ptr<platform::View>& zone, platform::Point point)
{
    // A null zone contains no point.
    return zone && zone->frame().contains(point);
}

bool TavrinViewController::zoneContains(const std::shared_ptr<platform::Button>& zone, platform::Point point)
{
    return zone && zone->frame().contains(point);
}

platform::Point TavrinViewController::locationOf(platform::Touch* touch)
{
    // A null touch reads as the origin.
    return touch ? touch->locationInView(view().get()) : platform::Point();
}

// ---- Touches

bool TavrinViewController::isRegionActiveOnLoc(platform::Point point) const
{
    // Only drinking and eating that are actually running limit the touchable regions.
    Animation current = currAnimation();
    if (!current || current->animationPaused())
        return true;
    if (current != m_animTavDrinkBottle && current != m_animTavEatCan)
        return true;
    // The legs hold still while the dog sits down to eat or drink; the arm holding the food always does.
    if (current->currentFrame() <= kLegsDeadUntilFrame
        && (zoneContains(m_btnTavLeftLeg, point) || zoneContains(m_btnTavRightLeg, point)))
        return false;
    return !zoneContains(m_btnTavRightArm, point);
}

bool TavrinViewController::isRegionActiveOnTouch(platform::Touch* touch)
{
    return isRegionActiveOnLoc(locationOf(touch));
}

void TavrinViewController::processCharacterTouchWithPoint(platform::Point point)
{
    if (!isRegionActiveOnLoc(point))
        return;
    // The telephone image answers like the phone button, in any mode.
    if (zoneContains(m_btnTavTelephoneImage, point)) {
        touchTelephone();
        return;
    }
    int32_t mode = tavMode();
    if (mode == TavStatus::kModeNormal || mode == TavStatus::kModeTelephone) {
        // The order of the table decides overlaps: the head wins over the arms, the arms over the
        // legs, and so on. A head hit plays a random head poke.
        const struct {
            bool hit;
            const char* name;
            Animation animation;
        } pokes[] = {
            {zoneContains(btnHead(), point), "poke_head", nullptr},
            {zoneContains(m_btnTavLeftArm, point), "poke_left_arm", m_animTavLeftArm},
            {zoneContains(m_btnTavRightArm, point), "poke_right_arm", m_animTavRightArm},
            {zoneContains(m_btnTavLeftLeg, point), "poke_left_leg", m_animTavLeftLeg},
            {zoneContains(m_btnTavRightLeg, point), "poke_right_leg", m_animTavRightLeg},
            {zoneContains(btnStomach(), point), "poke_stomach", m_animTavPokeBelly},
            {pictureRect().contains(point), "poke_picture", m_animTavPokePictureBreak},
        };
        for (const auto& poke : pokes) {
            if (!poke.hit)
                continue;
            logUITouch(poke.name);
            playAnimation(poke.animation ? poke.animation : randomHeadPoke());
            // A poke ends a phone call at once, without the hang-up.
            changeTavMode(TavStatus::kModeNormal);
            return;
        }
        if (zoneContains(m_btnTavNewsPaper, point)) {
            logUITouch("poke_folded_newspaper");
            if (mode == TavStatus::kModeTelephone) {
                playAnimation(m_animTavTelephoneDrop);
                // Normal mode is set even if the drop was refused. The newspaper opens behind the
                // drop only if it really plays.
                changeTavMode(TavStatus::kModeNormal);
                waitBehind(m_animTavTelephoneDrop.get(), m_animTavNewspaperOpen.get());
            } else {
                playAnimation(m_animTavNewspaperOpen);
            }
        }
        return;
    }
    // Behind the paper, the legs and the paper go through the touch counter and the picture breaks
    // at once. Other points do nothing.
    if (mode == TavStatus::kModeReading) {
        if (zoneContains(m_btnTavLeftLeg, point)) {
            harrasTavIfNotEnoughPlayAnimation(m_animTavNewspaperLeftLeg);
            logUITouch("poke_left_leg");
        } else if (zoneContains(m_btnTavRightLeg, point)) {
            harrasTavIfNotEnoughPlayAnimation(m_animTavNewspaperRightLeg);
            logUITouch("poke_right_leg");
        } else if (zoneContains(m_btnTavReadingMode, point)) {
            harrasTavIfNotEnoughPlayAnimation(m_animTavNewspaperPoke);
            logUITouch("poke_newspaper");
        } else if (pictureRect().contains(point)) {
            playAnimation(m_animTavPokePictureBreakNewspaper);
            logUITouch("poke_picture");
        }
    }
}

int32_t TavrinViewController::getSwingingPosition(platform::Point point) const
{
    // A missing or zero-width picture zone keeps the picture at rest rather than dividing by zero.
    float width = m_btnTavPicture ? float(m_btnTavPicture->frame().width()) : 0.0f;
    if (!(width > 0.0f)) {
        platform::log("Scene: the picture zone has no width; the picture stays at rest");
        return 0;
    }
    float x = float(point.x - m_btnTavPicture->frame().minX());
    // Maps the zone's width onto -75 to 75. For example, with width 100 and x = 25, position = 1.5
    // × 25 − 75 = −37.5, which the conversion truncates to −37.
    float position = (150.0f / width) * x - 75.0f;
    // Far outside the zone the value is clamped by the swing anyway; keep the conversion defined.
    position = std::clamp(position, -1.0e6f, 1.0e6f);
    return int32_t(position);
}

int32_t TavrinViewController::getSwingingPosition(platform::Touch* touch)
{
    return getSwingingPosition(locationOf(touch));
}

void TavrinViewController::setSwingAnimation(const std::shared_ptr<SwingingAnimation>& animation,
    platform::Touch* touch, bool startSwinging)
{
    if (!animation)
        return;
    // The start position follows the finger, and startSwinging false holds the picture until the
    // finger leaves or lifts.
    animation->setStartPosition(getSwingingPosition(touch));
    animation->setStartSwinging(startSwinging);
    playAnimation(animation);
}

TavrinViewController::Animation TavrinViewController::randomHeadPoke() const
{
    // The low random bit picks one of the two head pokes.
    return (platform::random32() & 1) ? m_animTavHeadPoke2 : m_animTavHeadPoke1;
}

std::shared_ptr<SwingingAnimation> TavrinViewController::currentSwing() const
{
    // Returns the swing only while it is current, paused or not.
    Animation current = currAnimation();
    if (current && current == m_animSwing)
        return m_animSwing;
    if (current && current == m_animSwingImageNewspaper)
        return m_animSwingImageNewspaper;
    return nullptr;
}

void TavrinViewController::touchesInCharacterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point)
{
    if (!isRegionActiveOnTouch(touch))
        return;
    int32_t mode = tavMode();
    double time = now();

    // Swings are considered only once kSwipeSwingLockout has passed since the last swipe or
    // tickle.
    if (time - m_tavLastSwipeTime > kSwipeSwingLockout) {
        Animation current = currAnimation();
        std::shared_ptr<SwingingAnimation> swing = currentSwing();
        bool swingRunning = swing && !swing->animationPaused();
        // A new swing starts when a drag enters the picture while the current animation is paused.
        // A running swing is held while the finger stays in the picture zone.
        bool startsSwing = (current && current->animationPaused() && pictureRect().contains(point))
            || (swingRunning && zoneContains(m_btnTavPicture, point));
        // On the phone no swing starts, and the drag goes on to the head and stomach checks.
        if (startsSwing && mode != TavStatus::kModeTelephone) {
            if (mode == TavStatus::kModeReading)
                setSwingAnimation(m_animSwingImageNewspaper, touch, false);
            else if (mode == TavStatus::kModeNormal)
                setSwingAnimation(m_animSwing, touch, false);
            return;
        }
        // A finger that drags out of the picture zone lets the running swing go.
        if (!startsSwing && swingRunning && !zoneContains(m_btnTavPicture, point))
            swing->setStartSwinging(true);
    }

    if (mode == TavStatus::kModeReading) {
        const struct {
            std::shared_ptr<platform::View> zone;
            Animation animation;
            const char* name;
        } zones[] = {
            {m_btnTavLeftLeg, m_animTavNewspaperLeftLeg, "tickle_left_leg"},
            {m_btnTavRightLeg, m_animTavNewspaperRightLeg, "tickle_right_leg"},
            {m_btnTavReadingMode, m_animTavNewspaperPoke, "tickle_newspaper"},
        };
        // The first zone hit is handled. While a newspaper animation runs the drag plays nothing,
        // and a drag behind the paper never reaches the head or stomach.
        for (const auto& zone : zones) {
            if (!zoneContains(zone.zone, point))
                continue;
            if (!isHarrastAnimationInProgress()) {
                harrasTavIfNotEnoughPlayAnimation(zone.animation);
                logUITouch(zone.name);
            }
            return;
        }
        return;
    }
    if (mode != TavStatus::kModeNormal && mode != TavStatus::kModeTelephone)
        return;

    if (btnHead() && isTouchInView(btnHead().get(), touch)) {
        // No swipe within kSwipeSwingLockout of a swing, and none without the drag's start record.
        if (time - m_tavLastSwingTime < kSwipeSwingLockout || !touchTs)
            return;
        platform::Point start = touchTs->startPoint();
        // Distances are taken between absolute coordinates, measured from the drag's start point.
        int px = std::abs(int(point.x)), sx = std::abs(int(start.x));
        int dx = std::abs(px - sx);
        int dy = std::abs(std::abs(int(point.y)) - std::abs(int(start.y)));
        if (dx > kDragThreshold) {
            logUITouch("slap_face");
            if (px < sx) {
                // The last direction stops the same swipe from repeating: after a left swipe, more
                // leftward drag plays nothing until the finger turns right.
                if (touchTs->lastDirection().x != -1) {
                    playAnimation(m_animTavHeadSwipeLeft);
                    changeTavMode(TavStatus::kModeNormal);
                    touchTs->setLastDirection({-1, 0});
                }
            } else if (touchTs->lastDirection().x != 1) {
                playAnimation(m_animTavHeadSwipeRight);
                changeTavMode(TavStatus::kModeNormal);
                touchTs->setLastDirection({1, 0});
            }
            // The start moves to here, so the next swipe needs another kDragThreshold of travel.
            touchTs->setStartPoint(point);
        } else if (dy > kDragThreshold) {
            // A vertical drag pokes the head unless a poke is still in its first three frames, so
            // one stroke gives one poke.
            bool pokeStarting = (isRunning(m_animTavHeadPoke1.get()) && m_animTavHeadPoke1->currentFrame() <= 2)
                || (isRunning(m_animTavHeadPoke2.get()) && m_animTavHeadPoke2->currentFrame() <= 2);
            if (!pokeStarting) {
                logUITouch("poke_head");
                playAnimation(randomHeadPoke());
                changeTavMode(TavStatus::kModeNormal);
            }
        }
        return;
    }
    if (btnStomach() && isTouchInView(btnStomach().get(), touch)) {
        if (!isRunning(m_animTavTickling.get())) {
            logUITouch("tickle_stomach");
            playAnimtionWithTouchS(m_animTavTickling, touchTs, point);
            changeTavMode(TavStatus::kModeNormal);
        } else if (m_animTavTickling->isPastRepeatEndingFrame()) {
            m_animTavTickling->setRepeatAgain(true);
            logUITouch("tickle_stomach_loop");
        }
    }
}

void TavrinViewController::touchesInCharacterEndedAfterMoved(platform::Touch* touch, TouchS* touchTs,
    platform::Point point)
{
    (void)touch;
    (void)touchTs;
    if (!isRegionActiveOnLoc(point))
        return;
    // Lifting the finger after a drag lets any current swing go, paused or not.
    if (std::shared_ptr<SwingingAnimation> swing = currentSwing()) {
        swing->setStartSwinging(true);
        logUITouch("swipe_image");
    }
}

void TavrinViewController::touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    MimbletViewController::touchesCancelled(touches, event);
    // A picture held by a finger that is taken away swings freely, as if let go.
    if (std::shared_ptr<SwingingAnimation> swing = currentSwing(); swing && !swing->animationPaused())
        swing->setStartSwinging(true);
}

void TavrinViewController::gridIconIsAvailable()
{
    MimbletViewController::gridIconIsAvailable();
    // The grid icon's arrival shows the info image again. A new rotation starts only if none was
    // built before.
    scheduleAboutButtonImageRotation();
}
