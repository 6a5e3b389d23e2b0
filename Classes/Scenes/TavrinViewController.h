#pragma once

#include "Classes/Scenes/MimbletViewController.h"
#include "Classes/Scenes/TavrinLabViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class View;
}
class CharacterModeListenAnimation;
class RandomRepeatedAnimation;
class RepeatedAnimation;
class RepeatedAnimationUntillSoundEnds;
class SwingingAnimation;
class TavStatus;

// The dog's scene. On top of the base scene's listen-talk cycle it gives the character three modes
// (reading the newspaper, normal, on the phone) with their own still pose, idle behaviour and answer to
// speech; it maps taps and drags onto body zones, chains animations into each other (the phone rings,
// is picked up and hung up; the newspaper is folded before eating), and writes the user's voice into a
// recording while the dog is on the phone. Main thread only.
class TavrinViewController : public MimbletViewController, public TavrinLabViewControllerDelegate {
public:
    using Animation = std::shared_ptr<SoundAnimation>;

    static constexpr double kIdleStepDelay = 3.0;
    static constexpr int32_t kIdleAddedTime = 2;
    static constexpr int32_t kIdleVariableTime = 8;
    // Seconds without interaction after which the dog opens the newspaper, or falls asleep behind it.
    static constexpr double kQuietTime = 15.0;
    static constexpr double kPhoneDropDelay = 7.0;
    // Seconds a head slap blocks the picture swing, and a swing the head.
    static constexpr double kSwipeSwingLockout = 1.0;
    static constexpr double kDragThreshold = 30.0;
    // The last frame of eating or drinking during which the legs do not react.
    static constexpr int32_t kLegsDeadUntilFrame = 20;

    TavrinViewController();
    ~TavrinViewController() override;

    // After the first grid load: the status refreshes its offer source.
    void updateAppProviderOffers();
    // The shared character status that holds the mode. Unless one was handed over, the scene takes the
    // app delegate's when its animations load (and, without an app, makes its own).
    const std::shared_ptr<TavStatus>& tavStatus() const { return m_tavStatus; }
    void setTavStatus(std::shared_ptr<TavStatus> status);
    int32_t tavMode() const;

    // Modes.
    void changeTavMode(int32_t mode);
    void changeTavSoundMode(int32_t mode);
    // The class-wide still image becomes the mode's pose.
    void setStaticImage();
    // Leaves the phone (without the hang-up animation).
    void resetCharacterMode();
    void schedulePhoneDrop();
    bool shouldSchedulePhoneDrop(SoundAnimation* animation) const;
    void hangUp();
    void scheduleAnimationForTouch(const Animation& animation);
    void harrasTavIfNotEnoughPlayAnimation(const Animation& animation);
    bool isHarrastAnimationInProgress() const;
    void insertUserVoiceIntoRecording(bool flush);

    // The about button's image sequence.
    void scheduleAboutButtonImageRotation();
    void scheduleAboutButtonSwitch();
    void changeAboutButtonImage();
    const std::vector<std::string>& aboutImagesArray() const { return m_aboutImagesArray; }
    int32_t aboutImagesArrayIndex() const { return m_aboutImagesArrayIndex; }

    // Buttons.
    void touchTelephone();
    void touchDrink();
    void touchEat();
    void touchBurp();
    // "UITouches" with the zone's name, prefixed by the mode at this moment.
    void logUITouch(const std::string& name);

    // Touch zones (frames in the scene view's points). The picture rectangle, where picture taps land
    // and swings start, is fixed.
    static platform::Rect pictureRect();
    const std::shared_ptr<platform::View>& btnTavLeftArm() const { return m_btnTavLeftArm; }
    const std::shared_ptr<platform::View>& btnTavRightArm() const { return m_btnTavRightArm; }
    const std::shared_ptr<platform::View>& btnTavLeftLeg() const { return m_btnTavLeftLeg; }
    const std::shared_ptr<platform::View>& btnTavRightLeg() const { return m_btnTavRightLeg; }
    const std::shared_ptr<platform::View>& btnTavNewsPaper() const { return m_btnTavNewsPaper; }
    const std::shared_ptr<platform::View>& btnTavReadingMode() const { return m_btnTavReadingMode; }
    const std::shared_ptr<platform::View>& btnTavTelephoneImage() const { return m_btnTavTelephoneImage; }
    const std::shared_ptr<platform::View>& btnTavPicture() const { return m_btnTavPicture; }
    const std::shared_ptr<platform::Button>& btnTavTelephone() const { return m_btnTavTelephone; }
    const std::shared_ptr<platform::Button>& btnTavDrink() const { return m_btnTavDrink; }
    const std::shared_ptr<platform::Button>& btnTavEat() const { return m_btnTavEat; }
    const std::shared_ptr<platform::Button>& btnTavBlurp() const { return m_btnTavBlurp; }
    const std::shared_ptr<platform::Button>& btnTavLab() const { return m_btnTavLab; }
    bool isRegionActiveOnLoc(platform::Point point) const;
    bool isRegionActiveOnTouch(platform::Touch* touch);
    int32_t getSwingingPosition(platform::Touch* touch);
    int32_t getSwingingPosition(platform::Point point) const;
    void setSwingAnimation(const std::shared_ptr<SwingingAnimation>& animation, platform::Touch* touch,
        bool startSwinging);

    bool playTalkAnimation() override;
    // Back in mode 1 without the hang-up animation, then the base scene's resume.
    void shareMainViewDidClose() override;
    // Ends a running recording without the share sheet (before the lab opens).
    void stopRecording();
    // The lab button: the room pauses (keeping the audio session) and the lab opens over it.
    void touchLab();
    // The lab has left: the room takes the session back and resumes.
    void labModeWillClose() override;
    // The lab while it is open.
    const std::shared_ptr<TavrinLabViewController>& tavrinLabViewController() const
    {
        return m_tavrinLabViewController;
    }
    void setTavrinLabViewController(std::shared_ptr<TavrinLabViewController> lab);
    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewDidAppear(bool animated) override;
    void touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    // The dog's own zones handle the head and the belly.
    void touchHead() override { }
    void touchStomach() override { }
    void gridIconIsAvailable() override;

    // The animation table.
    const std::shared_ptr<CharacterModeListenAnimation>& characterListenAnimation() const { return m_listenAnimation; }
    const Animation& animBlink() const { return m_animBlink; }
    const Animation& animPhoneBlink() const { return m_animPhoneBlink; }
    const Animation& animDefault() const { return m_animDefault; }
    const Animation& animDefaultNewspaper() const { return m_animDefaultNewspaper; }
    const Animation& animTavPst() const { return m_animTavPst; }
    const Animation& animTavYadayada() const { return m_animTavYadayada; }
    const std::shared_ptr<SwingingAnimation>& animSwing() const { return m_animSwing; }
    const std::shared_ptr<SwingingAnimation>& animSwingImageNewspaper() const { return m_animSwingImageNewspaper; }
    const Animation& animTavTelephoneRing() const { return m_animTavTelephoneRing; }
    const Animation& animTavTelephoneAnswer() const { return m_animTavTelephoneAnswer; }
    const Animation& animTavTelephoneDrop() const { return m_animTavTelephoneDrop; }
    const std::vector<Animation>& animTavTelephoneAnwers() const { return m_animTavTelephoneAnwers; }
    const std::vector<Animation>& animReadingIdleAnimations() const { return m_animReadingIdleAnimations; }
    const Animation& animTavTelephoneRingNewspaper() const { return m_animTavTelephoneRingNewspaper; }
    const Animation& animTavHeadPoke1() const { return m_animTavHeadPoke1; }
    const Animation& animTavHeadPoke2() const { return m_animTavHeadPoke2; }
    const Animation& animTavHeadSwipeLeft() const { return m_animTavHeadSwipeLeft; }
    const Animation& animTavHeadSwipeRight() const { return m_animTavHeadSwipeRight; }
    const std::shared_ptr<RepeatedAnimation>& animTavTickling() const { return m_animTavTickling; }
    const Animation& animTavPokeBelly() const { return m_animTavPokeBelly; }
    const Animation& animTavRightArm() const { return m_animTavRightArm; }
    const Animation& animTavLeftArm() const { return m_animTavLeftArm; }
    const Animation& animTavRightLeg() const { return m_animTavRightLeg; }
    const Animation& animTavLeftLeg() const { return m_animTavLeftLeg; }
    const Animation& animTavNewspaperFold() const { return m_animTavNewspaperFold; }
    const Animation& animTavNewspaperOpen() const { return m_animTavNewspaperOpen; }
    const Animation& animTavPokePictureBreak() const { return m_animTavPokePictureBreak; }
    const Animation& animTavPokePictureBreakNewspaper() const { return m_animTavPokePictureBreakNewspaper; }
    const Animation& animTavNewspaperLeftLeg() const { return m_animTavNewspaperLeftLeg; }
    const Animation& animTavNewspaperRightLeg() const { return m_animTavNewspaperRightLeg; }
    const Animation& animTavNewspaperTurnPage() const { return m_animTavNewspaperTurnPage; }
    const Animation& animTavNewspaperPoke() const { return m_animTavNewspaperPoke; }
    const Animation& animTavSnoring() const { return m_animTavSnoring; }
    const std::shared_ptr<RandomRepeatedAnimation>& animTavDrinkBottle() const { return m_animTavDrinkBottle; }
    const std::shared_ptr<RandomRepeatedAnimation>& animTavEatCan() const { return m_animTavEatCan; }
    const std::shared_ptr<RepeatedAnimationUntillSoundEnds>& animTavBurp() const { return m_animTavBurp; }
    const std::shared_ptr<RepeatedAnimationUntillSoundEnds>& animTavBurpNewspaper() const
    {
        return m_animTavBurpNewspaper;
    }

    // State the modes and timers keep.
    SoundAnimation* animPending() const { return m_animPending; }
    double tavLastInteractionTime() const { return m_tavLastInteractionTime; }
    double tavLastSwipeTime() const { return m_tavLastSwipeTime; }
    double tavLastSwingTime() const { return m_tavLastSwingTime; }
    double tavReadingModeLastTouchTime() const { return m_tavReadingModeLastTouchTime; }
    int32_t tavReadingModeTouchCount() const { return m_tavReadingModeTouchCount; }
    int32_t tavReadingModeTalkingHarasstCount() const { return m_tavReadingModeTalkingHarasstCount; }
    bool isTelephoneCallRecorded() const { return m_isTelephoneCallRecorded; }

protected:
    void initCharacterViews() override;
    void loadCharacterAnimations() override;
    void toggleCharacterControls(bool show) override;
    Animation playCharacterAnimation(const Animation& animation) override;
    bool canPlayCharacterAnimation(SoundAnimation* animation) override;
    bool shouldListenDuringAnimation(SoundAnimation* animation) override;
    bool shouldResetIdleAnimationTimer(SoundAnimation* animation) override;
    bool shouldStopPlayingAudioAfterAnimation(SoundAnimation* animation) override;
    bool characterAnimationDidFinish(SoundAnimation* animation) override;
    void playCharacterRandomAnimation(bool idleIntervalElapsed) override;
    void processBufferedAnimationRecording(const Animation& animation) override;
    void startCharacterAnimationRecording() override;
    void stopCharacterAnimationRecording() override;
    void pauseCharacterAnimations() override;
    void resumeCharacterAnimations() override;
    void shakeCharacter() override { }

    void processCharacterTouchWithPoint(platform::Point point) override;
    void touchesInCharacterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) override;
    void touchesInCharacterEndedAfterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) override;

private:
    // Frame `index` of the still poses (0 normal, 1 reading, 2 phone); empty when the folder lacks it.
    std::string defaultFrame(int32_t index) const;
    // Appends the pose `index` `count` times, so that the animation ends holding the pose it leads to.
    void addTail(SoundAnimation& animation, int32_t index, int32_t count) const;
    void becomeDelegate(const Animation& animation);
    std::vector<SoundAnimation*> tableAnimations() const;
    bool isCurrent(const SoundAnimation* animation) const;
    bool isRunning(const SoundAnimation* animation) const;
    // Blink, the newspaper pose, the page turn, snoring and the reading idles: no interaction.
    bool isIdleAnimation(const SoundAnimation* animation) const;
    // The table's own shared handle of one of its animations.
    Animation owned(SoundAnimation* animation) const;
    void setTelephoneButtonRed(bool red);
    void showAboutImage(const std::string& name);
    void flipAboutImage(const std::string& name);
    // The nib's part: the action buttons and the touch zones from the device's layout.
    void loadControls();
    std::shared_ptr<platform::Button> makeButton(const std::string& name, void (TavrinViewController::*action)());
    static bool zoneContains(const std::shared_ptr<platform::View>& zone, platform::Point point);
    static bool zoneContains(const std::shared_ptr<platform::Button>& zone, platform::Point point);
    platform::Point locationOf(platform::Touch* touch);
    Animation randomHeadPoke() const;
    // `animation` plays when `carrier` (a fold or a hang-up just started) ends.
    void waitBehind(SoundAnimation* carrier, SoundAnimation* animation);
    // The picture swing on screen now, if any.
    std::shared_ptr<SwingingAnimation> currentSwing() const;

    std::shared_ptr<TavStatus> m_tavStatus;
    std::shared_ptr<TavrinLabViewController> m_tavrinLabViewController;
    // The scene's own controls: the action buttons (drawn) and the touch zones (frames only).
    std::shared_ptr<platform::Button> m_btnTavTelephone;
    std::shared_ptr<platform::Button> m_btnTavDrink;
    std::shared_ptr<platform::Button> m_btnTavEat;
    std::shared_ptr<platform::Button> m_btnTavBlurp;
    std::shared_ptr<platform::Button> m_btnTavLab;
    std::shared_ptr<platform::View> m_btnTavLeftArm;
    std::shared_ptr<platform::View> m_btnTavRightArm;
    std::shared_ptr<platform::View> m_btnTavLeftLeg;
    std::shared_ptr<platform::View> m_btnTavRightLeg;
    std::shared_ptr<platform::View> m_btnTavNewsPaper;
    std::shared_ptr<platform::View> m_btnTavReadingMode;
    std::shared_ptr<platform::View> m_btnTavTelephoneImage;
    std::shared_ptr<platform::View> m_btnTavPicture;
    double m_tavLastInteractionTime = 0;
    double m_tavLastSwipeTime = 0;
    double m_tavLastSwingTime = 0;
    double m_tavReadingModeLastTouchTime = 0;
    int32_t m_tavReadingModeTouchCount = 0;
    int32_t m_tavReadingModeTalkingHarasstCount = 0;
    // Not owned: one of the animations below, played when the fold or hang-up that carries it ends.
    SoundAnimation* m_animPending = nullptr;
    bool m_isTelephoneCallRecorded = false;
    // The event logger's mode clock runs only while the scene does: paused time counts for no mode.
    bool m_modeClockRunning = false;
    std::vector<std::string> m_aboutImagesArray;
    int32_t m_aboutImagesArrayIndex = 0;

    std::shared_ptr<CharacterModeListenAnimation> m_listenAnimation;
    Animation m_animBlink;
    Animation m_animPhoneBlink;
    Animation m_animDefault;
    Animation m_animDefaultNewspaper;
    Animation m_animTavPst;
    Animation m_animTavYadayada;
    std::shared_ptr<SwingingAnimation> m_animSwing;
    std::shared_ptr<SwingingAnimation> m_animSwingImageNewspaper;
    Animation m_animTavTelephoneRing;
    Animation m_animTavTelephoneAnswer;
    Animation m_animTavTelephoneDrop;
    std::vector<Animation> m_animTavTelephoneAnwers;
    std::vector<Animation> m_animReadingIdleAnimations;
    Animation m_animTavTelephoneRingNewspaper;
    Animation m_animTavHeadPoke1;
    Animation m_animTavHeadPoke2;
    Animation m_animTavHeadSwipeLeft;
    Animation m_animTavHeadSwipeRight;
    std::shared_ptr<RepeatedAnimation> m_animTavTickling;
    Animation m_animTavPokeBelly;
    Animation m_animTavRightArm;
    Animation m_animTavLeftArm;
    Animation m_animTavRightLeg;
    Animation m_animTavLeftLeg;
    Animation m_animTavNewspaperFold;
    Animation m_animTavNewspaperOpen;
    Animation m_animTavPokePictureBreak;
    Animation m_animTavPokePictureBreakNewspaper;
    Animation m_animTavNewspaperLeftLeg;
    Animation m_animTavNewspaperRightLeg;
    Animation m_animTavNewspaperTurnPage;
    Animation m_animTavNewspaperPoke;
    Animation m_animTavSnoring;
    std::shared_ptr<RandomRepeatedAnimation> m_animTavDrinkBottle;
    std::shared_ptr<RandomRepeatedAnimation> m_animTavEatCan;
    std::shared_ptr<RepeatedAnimationUntillSoundEnds> m_animTavBurp;
    std::shared_ptr<RepeatedAnimationUntillSoundEnds> m_animTavBurpNewspaper;
};
