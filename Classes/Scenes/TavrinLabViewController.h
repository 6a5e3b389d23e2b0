#pragma once

#include "Classes/Scenes/SimpleAnimationViewController.h"
#include "Classes/Store/PurchaseWithOffers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class ImageView;
class View;
}
class BubblePickerNumbers;
class ButtonWithAmount;
class RepeatedAnimation;
class TavStatus;

// What the lab asks of the scene that opened it.
class TavrinLabViewControllerDelegate : public SimpleAnimationViewControllerDelegate {
public:
    // The lab is leaving for the room (it has popped itself already).
    virtual void labModeWillClose() = 0;
};

// The lab: the dog in a laboratory with four coloured test tubes (yellow, green, cyan, magenta: tubes 0 to
// 3). The user picks two different tubes; the dog pours the first into a flask, then the second, the flask
// shows the mix, and the experiment of that pair of colours plays. Each experiment uses one unit of each
// chosen tube from the character status, taken once when the second pour ends and saved; an empty tube
// leads to the store. Poking the dog plays a poke (and cuts a pour short without using anything); left
// alone he blinks and whistles. The chair goes back to the room. Main thread only.
class TavrinLabViewController : public SimpleAnimationViewController, public PurchaseWithOffersDelegate {
public:
    using Animation = std::shared_ptr<SoundAnimation>;

    static constexpr int32_t kTubeCount = 4;
    // No tube chosen.
    static constexpr int32_t kNoTube = 4;
    static constexpr int32_t kMixCount = 12;
    static constexpr int32_t kExperimentCount = 6;
    // The purchase types of the single-tube refills: yellow is 4, magenta 7.
    static constexpr int32_t kFirstTubePurchaseType = 4;
    static constexpr int kNoInternetAlertTag = 1051;
    // The offer wall's ids of the lab experiment action, by device kind.
    static constexpr const char* kOfferWallActionPhoneSetting = "offerWallLabActionPhone";
    static constexpr const char* kOfferWallActionTabletSetting = "offerWallLabActionTablet";

    // One pair of colours: the mix it makes and the experiment it gives.
    struct Mix {
        const char* flaskImage;
        int32_t experiment;
    };
    struct Experiment {
        const char* folder;
        const char* sound;
        const char* logValue;
    };
    static const char* colourName(int32_t tube);
    // The mixing animation of `first` poured before `second` (0 to 11).
    static int32_t mixIndex(int32_t first, int32_t second);
    // The tubes of a mixing index.
    static int32_t firstTubeOfMix(int32_t index);
    static int32_t secondTubeOfMix(int32_t index);
    // The pair's flask image (phone name) and experiment (index into exposionAnimations).
    static const Mix& mixOfPair(int32_t first, int32_t second);
    static const Experiment& experiment(int32_t index);

    TavrinLabViewController();
    ~TavrinLabViewController() override;

    void viewDidAppear(bool animated) override;

    // The status whose tubes the lab uses: the app delegate's, unless one was handed over.
    const std::shared_ptr<TavStatus>& status() const { return m_status; }
    void setStatus(std::shared_ptr<TavStatus> status) { m_status = std::move(status); }

    // Actions: every tube button and tube zone (on touch down), the chair (on touch down).
    void touchTube(platform::View* sender);
    void touchSwitchToRoom(platform::View* sender);
    // The store for a purchase type (4 to 7: one tube's refill).
    void makePurchase(int32_t type);
    bool canMakePurchase();
    void showNoInternetConnectionDialogForPurchase();
    // The purchase screen has closed itself.
    void closePurchase() override;
    // What the purchase screen credits and where its offers come from.
    std::shared_ptr<CharacterStatus> getCharacterStatus() override;
    TapJoyOffers* getTapJoyOffers() override;
    void updateAmounts();
    // Back to no tube chosen, with nothing used.
    void resetLabScene();
    bool canMakeAction() const;
    void logUITouch(const std::string& name);
    void logButtonTouch(platform::View* sender);
    // The empty-tube image on a tube's zone, after it has been poured.
    void showEmptyTube(bool show, int32_t tube);
    // The flask holding one colour, or a mix (by mixing index); hidden when `show` is false.
    void showFlaskWithTube(bool show, int32_t tube);
    void showMixedFlaskWithTube(bool show, int32_t mix);
    const Animation& getBlinkAnimation() const { return m_animBlink; }

    int32_t firstTube() const { return m_firstTube; }
    int32_t secondTube() const { return m_secondTube; }
    bool willClose() const { return m_willClose; }
    bool willPurchase() const { return m_willPurchase; }
    const std::shared_ptr<platform::ViewController>& purchaseScreen() const { return m_purchaseScreen; }
    // The first experiment of this run has been reported.
    static bool didPerformLabExperimentAction();
    static void setDidPerformLabExperimentAction(bool performed);

    // The controls (null until the views are built).
    const std::array<std::shared_ptr<ButtonWithAmount>, kTubeCount>& tubeButtons() const { return m_tubeButtons; }
    const std::array<std::shared_ptr<platform::Button>, kTubeCount>& tubesViews() const { return m_tubesViews; }
    const std::shared_ptr<platform::Button>& btnSwitchToRoom() const { return m_btnSwitchToRoom; }
    const std::shared_ptr<platform::View>& btnPoke() const { return m_btnPoke; }
    const std::shared_ptr<platform::ImageView>& flaskView() const { return m_flaskView; }
    // Where taps and drags poke the dog.
    static platform::Rect characterRect();

    // The animations.
    const Animation& animBlink() const { return m_animBlink; }
    const Animation& animDefault() const { return m_animDefault; }
    const Animation& animWhistle() const { return m_animWhistle; }
    const std::shared_ptr<RepeatedAnimation>& animPoke() const { return m_animPoke; }
    const std::vector<Animation>& selectedTubeAnimations() const { return m_selectedTubeAnimations; }
    const std::vector<Animation>& startTubeAnimations() const { return m_startTubeAnimations; }
    const std::vector<Animation>& endTubeAnimations() const { return m_endTubeAnimations; }
    const std::vector<Animation>& mixedTubesAnimations() const { return m_mixedTubesAnimations; }
    const std::vector<Animation>& exposionAnimations() const { return m_exposionAnimations; }

protected:
    void initCharacterViews() override;
    void loadCharacterAnimations() override;
    void setStartImage() override;
    void playCharacterRandomAnimation(bool idleIntervalElapsed) override;
    bool canPlayCharacterAnimation(SoundAnimation* animation) override;
    Animation playCharacterAnimation(const Animation& animation) override;
    bool shouldResetIdleAnimationTimer(SoundAnimation* animation) override;
    bool shouldStopPlayingAudioAfterAnimation(SoundAnimation* animation) override;
    bool characterAnimationDidFinish(SoundAnimation* animation) override;
    void resumeCharacterAnimations() override;
    void pauseCharacterAnimations() override;
    void processCharacterTouchWithPoint(platform::Point point) override;
    void touchesInCharacterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) override;
    void touchesInCharacterEndedAfterMoved(platform::Touch* touch, TouchS* touchTs, platform::Point point) override;
    // Whether the app delegate's observer sees the internet; none without an app delegate.
    virtual bool hasInternetReachability() const;

private:
    // A tube count, 0 for an index that names no tube.
    int32_t tubeCount(int32_t tube) const;
    // The tube's button and zone are free again, the flask empty; the choice is forgotten.
    void releaseTube(int32_t& tube);
    // The index of `animation` in `list`, or -1.
    static int32_t indexIn(const std::vector<Animation>& list, const SoundAnimation* animation);
    bool isRunning(const SoundAnimation* animation) const;
    void poke(platform::Point point, TouchS* touchTs);
    std::shared_ptr<platform::Button> makeButton(platform::Rect frame, const std::string& image, int tag);
    static std::string deviceImageName(const std::string& phoneName);

    std::shared_ptr<TavStatus> m_status;
    int32_t m_firstTube = kNoTube;
    int32_t m_secondTube = kNoTube;
    bool m_willClose = false;
    bool m_willPurchase = false;

    std::shared_ptr<BubblePickerNumbers> m_numbers;
    std::array<std::shared_ptr<ButtonWithAmount>, kTubeCount> m_tubeButtons;
    std::array<std::shared_ptr<platform::Button>, kTubeCount> m_tubesViews;
    std::shared_ptr<platform::Button> m_btnSwitchToRoom;
    std::shared_ptr<platform::View> m_btnPoke;
    std::shared_ptr<platform::ImageView> m_flaskView;
    std::shared_ptr<platform::ViewController> m_purchaseScreen;

    Animation m_animBlink;
    Animation m_animDefault;
    Animation m_animWhistle;
    std::shared_ptr<RepeatedAnimation> m_animPoke;
    std::vector<Animation> m_selectedTubeAnimations;
    std::vector<Animation> m_startTubeAnimations;
    std::vector<Animation> m_endTubeAnimations;
    std::vector<Animation> m_mixedTubesAnimations;
    std::vector<Animation> m_exposionAnimations;
};
