#include "AudioTestFixture.h"

#include "Platform/Audio/AudioSession.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

class AudioSessionTest : public AudioTest {
protected:
    AudioSession& session() { return AudioSession::shared(); }

    struct Change {
        AudioSession::Property property;
        std::string data;
        uint32_t value;
    };
    std::vector<Change> changes;
    std::vector<uint32_t> interruptions;

    static void onProperty(void* userData, AudioSession::Property property, uint32_t size, const void* data)
    {
        auto* self = static_cast<AudioSessionTest*>(userData);
        uint32_t value = 0;
        if (property == AudioSession::Property::AudioInputAvailable && size == 4)
            value = *static_cast<const uint32_t*>(data);
        self->changes.push_back({property, std::string(static_cast<const char*>(data), size), value});
    }
    static void onInterruption(void* userData, uint32_t state)
    {
        static_cast<AudioSessionTest*>(userData)->interruptions.push_back(state);
    }
};

TEST_F(AudioSessionTest, NothingWorksBeforeInitialisation)
{
    uint32_t available = 0;
    EXPECT_EQ(session().setCategory(AudioSession::Category::PlayAndRecord), AudioError::kSessionNotInitialized);
    EXPECT_EQ(session().setActive(true), AudioError::kSessionNotInitialized);
    EXPECT_EQ(session().getAudioInputAvailable(available), AudioError::kSessionNotInitialized);
    EXPECT_EQ(session().addPropertyListener(AudioSession::Property::AudioRouteChange, onProperty, this),
        AudioError::kSessionNotInitialized);

    ASSERT_EQ(session().initialize(nullptr, onInterruption, this), 0);
    EXPECT_EQ(session().initialize(nullptr, onInterruption, this), AudioError::kSessionAlreadyInitialized);
    EXPECT_EQ(session().setCategory(AudioSession::Category::PlayAndRecord), 0);
    AudioSession::Category category;
    ASSERT_EQ(session().getCategory(category), 0);
    EXPECT_EQ(category, AudioSession::Category::PlayAndRecord);
    EXPECT_EQ(session().overrideAudioRoute(AudioSession::RouteOverride::Speaker), 0);
    EXPECT_EQ(session().setActive(true), 0);
    EXPECT_TRUE(session().isActive());
}

TEST_F(AudioSessionTest, InputAvailabilityFollowsTheMicrophoneOnTheMainLoop)
{
    ASSERT_EQ(session().initialize(nullptr, onInterruption, this), 0);
    ASSERT_EQ(session().addPropertyListener(AudioSession::Property::AudioInputAvailable, onProperty, this), 0);
    ASSERT_EQ(session().addPropertyListener(AudioSession::Property::AudioRouteChange, onProperty, this), 0);
    uint32_t available = 0;
    ASSERT_EQ(session().getAudioInputAvailable(available), 0);
    EXPECT_EQ(available, 1u);
    std::string route;
    ASSERT_EQ(session().getAudioRoute(route), 0);
    EXPECT_EQ(route, "SpeakerAndMicrophone");

    fake->setInputAvailable(false);
    EXPECT_TRUE(changes.empty()) << "listeners run on the session's loop";
    loop().runPending();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].property, AudioSession::Property::AudioRouteChange);
    EXPECT_EQ(changes[0].data, "Speaker");
    EXPECT_EQ(changes[1].property, AudioSession::Property::AudioInputAvailable);
    EXPECT_EQ(changes[1].value, 0u);
    ASSERT_EQ(session().getAudioInputAvailable(available), 0);
    EXPECT_EQ(available, 0u);

    fake->setInputAvailable(true);
    loop().runPending();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[3].value, 1u);

    ASSERT_EQ(session().removePropertyListener(AudioSession::Property::AudioInputAvailable, this), 0);
    fake->setInputAvailable(false);
    loop().runPending();
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_EQ(changes[4].property, AudioSession::Property::AudioRouteChange);
}

TEST_F(AudioSessionTest, InterruptionsComeOnlyFromTheHookAndEndTheActivation)
{
    ASSERT_EQ(session().initialize(nullptr, onInterruption, this), 0);
    ASSERT_EQ(session().setActive(true), 0);
    session().simulateInterruption(AudioSession::kBeginInterruption);
    loop().runPending();
    EXPECT_EQ(interruptions, std::vector<uint32_t>{1});
    EXPECT_FALSE(session().isActive());
    session().simulateInterruption(AudioSession::kEndInterruption);
    loop().runPending();
    EXPECT_EQ(interruptions, (std::vector<uint32_t>{1, 0}));
    EXPECT_FALSE(session().isActive()) << "the app reactivates it itself";
}

TEST_F(AudioSessionTest, FailingActivationLeavesTheStateAlone)
{
    ASSERT_EQ(session().initialize(nullptr, onInterruption, this), 0);
    ASSERT_EQ(session().setActive(true), 0);
    session().failActivationForTesting(AudioError::kParam);
    EXPECT_EQ(session().setActive(false), AudioError::kParam);
    EXPECT_TRUE(session().isActive());
    session().failActivationForTesting(0);
    EXPECT_EQ(session().setActive(false), 0);
    EXPECT_FALSE(session().isActive());
}

} // namespace
