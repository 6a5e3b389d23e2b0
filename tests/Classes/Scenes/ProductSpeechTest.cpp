#include "ProductSceneFixture.h"

// The spoken-sentence helper of the engine tests (tests/Classes/Engine).
#include "Classes/Engine/SpokenUtterance.h"

#include <algorithm>
#include <random>

namespace product {
namespace {

class ProductSpeechTest : public ProductSceneTest {
protected:
    void TearDown() override
    {
        ProductSceneTest::TearDown();
        std::filesystem::remove_all(folder);
    }

    // The sentence reaches the microphone from now on (after `lead` seconds of room noise).
    void speak(const std::string& text, double lead = 0.6)
    {
        std::string error;
        spoken::Utterance u = spoken::make(folder / std::to_string(spoken_++), text, 50, error, 0.4, lead, 1.5);
        ASSERT_TRUE(error.empty()) << error;
        uint64_t heard = device->captureFramesHeard();
        if (script < heard) {
            device->addCaptureSamples(std::vector<int16_t>(size_t(heard - script), 0));
            script = heard;
        }
        device->addCaptureSamples(u.stream);
        script += u.stream.size();
    }

    // Speaks and waits until the dog has started answering with one of `answers`; answers which.
    Animation speakAndAwaitAnswer(const std::string& text, const std::vector<Animation>& answers)
    {
        size_t before = scene->played.size();
        speak(text);
        Animation answer;
        RunLoop::main().runUntil(
            [&] {
                for (size_t i = before; i < scene->played.size(); ++i)
                    if (std::find(answers.begin(), answers.end(), scene->played[i].animation) != answers.end())
                        answer = scene->played[i].animation;
                return answer != nullptr;
            },
            20);
        return answer;
    }

    std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("product-speech-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    uint64_t script = 0;
    int spoken_ = 0;
};

// Spoken to while reading, the dog answers "yada yada" three times, then only "psst", until it enters
// the reading mode anew; its own voice is never played back.
TEST_F(ProductSpeechTest, TheReaderAnswersYadaYadaThenPsst)
{
    start();
    settle();
    const std::vector<Animation> answers = { scene->animTavYadayada(), scene->animTavPst() };
    const char* sentences[] = { "Hello there my friend", "What are you reading today", "Please look at me",
        "Are you listening to me" };
    std::vector<Animation> heard;
    for (const char* sentence : sentences) {
        SCOPED_TRACE(sentence);
        Animation answer = speakAndAwaitAnswer(sentence, answers);
        ASSERT_TRUE(answer);
        heard.push_back(answer);
        runUntilDone(answer);
        RunLoop::main().runFor(1.0);
    }
    EXPECT_EQ(heard, (std::vector<Animation> { scene->animTavYadayada(), scene->animTavYadayada(),
                         scene->animTavYadayada(), scene->animTavPst() }));
    EXPECT_FALSE(scene->wasPlayed(scene->talkAnimation()));
    EXPECT_EQ(status->tavMode(), 0);

    scene->changeTavMode(1);
    scene->changeTavMode(0);
    EXPECT_EQ(speakAndAwaitAnswer("Hello again my friend", answers), scene->animTavYadayada());
}

// In the normal mode the dog repeats what was said with its changed voice, the mouth moving.
TEST_F(ProductSpeechTest, TheNormalDogTalksBack)
{
    start();
    settle();
    scene->changeTavMode(1);
    EXPECT_EQ(speakAndAwaitAnswer("The quick brown fox jumps over the lazy dog", { scene->talkAnimation() }),
        scene->talkAnimation());
}

// On the phone the dog answers with one of its phone replies, and the user's voice goes into the
// recording where the listening began, under the phone listening pose.
TEST_F(ProductSpeechTest, OnThePhoneTheUsersVoiceGoesIntoTheRecording)
{
    start();
    settle();
    scene->changeTavMode(2);
    AnimRecording& recording = AnimRecording::sharedRecording();
    recording.startRecording();
    Animation answer = speakAndAwaitAnswer("Hello who is calling please", scene->animTavTelephoneAnwers());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(scene->wasPlayed(scene->talkAnimation()));
    EXPECT_EQ(status->tavMode(), 2);

    int32_t mark = recording.startListeningAudioFrame();
    ASSERT_GE(mark, 0);
    std::vector<int16_t> voice(static_cast<size_t>(AnimRecording::kSampleRate));
    ASSERT_EQ(recording.readAudioFromBuffer(voice.data(), mark, int32_t(voice.size())), int32_t(voice.size()));
    EXPECT_TRUE(std::any_of(voice.begin(), voice.end(), [](int16_t s) { return std::abs(s) > 1000; }))
        << "the user's voice at the listening mark";
    const std::string phoneListening = scene->listeningAnim()->images().at(2);
    AnimRecording::ImageEvents* events = recording.getAnimationLayer(0, false);
    ASSERT_TRUE(events);
    EXPECT_TRUE(std::any_of(events->begin(), events->end(),
        [&](const auto& e) { return e->imagePath() == phoneListening; }));
    recording.stopRecording();
}

// Hanging up while the user speaks: capture stops first, the voice so far goes into the recording,
// the dog hangs up, and capture comes back 2 s later.
TEST_F(ProductSpeechTest, HangingUpWhileTheUserSpeaks)
{
    start();
    settle();
    scene->changeTavMode(2);
    AnimRecording& recording = AnimRecording::sharedRecording();
    recording.startRecording();
    speak("Hello who is calling please, I would like to speak to someone", 0.6);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return running(scene->listeningAnim()); }, 10));
    RunLoop::main().runFor(0.8);
    scene->touchTelephone();
    EXPECT_FALSE(recorder().IsRunning());
    EXPECT_TRUE(running(scene->animTavTelephoneDrop()));
    EXPECT_EQ(status->tavMode(), 1);
    int32_t mark = recording.startListeningAudioFrame();
    ASSERT_GE(mark, 0);
    std::vector<int16_t> voice(size_t(AnimRecording::kSampleRate / 2));
    recording.readAudioFromBuffer(voice.data(), mark, int32_t(voice.size()));
    EXPECT_TRUE(std::any_of(voice.begin(), voice.end(), [](int16_t s) { return s != 0; }));
    RunLoop::main().runFor(2.1);
    EXPECT_TRUE(recorder().IsRunning());
    recording.stopRecording();
}

// Stopping a recording for the lab while the user speaks on the phone: no share sheet, the recording
// ends, and what the user said so far is in it at the listening mark.
TEST_F(ProductSpeechTest, StoppingTheRecordingOnThePhoneKeepsTheUsersVoice)
{
    start();
    settle();
    scene->changeTavMode(2);
    AnimRecording& recording = AnimRecording::sharedRecording();
    scene->startAnimationRecording();
    ASSERT_TRUE(recording.isRecording());
    speak("Hello who is calling please, I would like to speak to someone", 0.6);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return running(scene->listeningAnim()); }, 10));
    RunLoop::main().runFor(0.8);
    scene->stopRecording();
    EXPECT_FALSE(recording.isRecording());
    EXPECT_FALSE(scene->actionSheet());
    int32_t mark = recording.startListeningAudioFrame();
    ASSERT_GE(mark, 0);
    std::vector<int16_t> voice(size_t(AnimRecording::kSampleRate / 2));
    recording.readAudioFromBuffer(voice.data(), mark, int32_t(voice.size()));
    EXPECT_TRUE(std::any_of(voice.begin(), voice.end(), [](int16_t s) { return std::abs(s) > 1000; }));
    AnimRecording::ImageEvents* events = recording.getAnimationLayer(0, false);
    ASSERT_TRUE(events);
    EXPECT_TRUE(std::none_of(events->begin(), events->end(),
        [](const auto& e) { return e->imagePath() && e->imagePath()->find("/talk/") != std::string::npos; }))
        << "on the phone the dog's mouth never answers the user";
    scene->stopRecording(); // nothing left to stop
    EXPECT_FALSE(recording.isRecording());
}

// A drink at 0.5 s stops listening; a sentence of about 4 s then starts between 8 and 10 s, so that
// listening comes back before, during or after it. Speech already under way when listening comes back is
// answered from there on: the sentence gets one reply, which starts only once the sentence is over, and
// which holds all that was heard since listening came back.
TEST_F(ProductSpeechTest, SpeechUnderWayWhenListeningResumesGetsOneWholeReply)
{
    std::string error;
    spoken::Utterance sentence = spoken::make(folder / "sentence", "The quick brown fox jumps over the lazy dog, and then it runs away",
        50, error, 0.4, 0.0, 0.0, 0.0);
    ASSERT_TRUE(error.empty()) << error;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 40.0);
    bool startedBeforeListening = false, startedAfterListening = false;
    for (int tenths = 80; tenths <= 100; tenths += 2) {
        const double startSeconds = tenths / 10.0;
        SCOPED_TRACE(testing::Message() << "the sentence starts at " << startSeconds << " s");
        TearDown();
        SetUp();
        // What the microphone hears from the start: the room, the sentence from `startSeconds` on, the room.
        const size_t lead = size_t(startSeconds * spoken::kRate);
        std::vector<int16_t> heard(lead + sentence.stream.size() + size_t(12 * spoken::kRate));
        std::copy(sentence.stream.begin(), sentence.stream.end(), heard.begin() + long(lead));
        for (int16_t& sample : heard)
            sample = int16_t(std::clamp(double(sample) + noise(random), -32768.0, 32767.0));
        const uint64_t voiceStart = lead + sentence.voiceStart, voiceEnd = lead + sentence.voiceEnd;
        device->addCaptureSamples(heard);
        start();
        RunLoop::main().runFor(0.5);
        scene->touchDrink();

        // Step with the capture device (0.1 s), noting what the microphone had heard when listening came
        // back and when each reply started.
        uint64_t resumedAt = 0;
        std::vector<uint64_t> replies;
        size_t seen = scene->played.size();
        bool wasIgnoring = true;
        while (now() < startSeconds + 14) {
            RunLoop::main().runFor(0.1);
            bool ignoring = recorder().IsIgnoringInput();
            if (wasIgnoring && !ignoring && resumedAt == 0)
                resumedAt = device->captureFramesHeard();
            wasIgnoring = ignoring;
            for (; seen < scene->played.size(); ++seen)
                if (scene->played[seen].animation == scene->talkAnimation())
                    replies.push_back(device->captureFramesHeard());
        }
        ASSERT_TRUE(scene->wasPlayed(scene->animTavDrinkBottle()));
        ASSERT_GT(resumedAt, 0u);
        (resumedAt > voiceStart ? startedBeforeListening : startedAfterListening) = true;
        ASSERT_EQ(replies.size(), 1u) << "one reply to the sentence";
        EXPECT_GE(replies[0], voiceEnd) << "the reply waits for the end of the sentence";

        // The reply: the loud stretch the speaker played after the drink's sound; it is slower (0.7) than
        // what it answers, all that was said since listening came back.
        const std::vector<int16_t>& played = device->playedSamples();
        auto [peak, first, last] = spoken::loudStretch(played, size_t(replies[0]) - spoken::kRate / 5);
        ASSERT_GT(peak, 3000) << "the dog answered";
        double answered = double(voiceEnd - std::max(voiceStart, resumedAt)) / spoken::kRate;
        EXPECT_GT(double(last - first) / spoken::kRate, answered * 1.2);
    }
    EXPECT_TRUE(startedBeforeListening && startedAfterListening) << "the start times lie on both sides of listening's return";
}

// Closing the share screen puts the phone down without the hang-up animation.
TEST_F(ProductSpeechTest, ClosingTheShareScreenLeavesThePhoneQuietly)
{
    start();
    settle();
    scene->changeTavMode(2);
    scene->shareMainViewDidClose();
    EXPECT_EQ(status->tavMode(), 1);
    EXPECT_FALSE(scene->wasPlayed(scene->animTavTelephoneDrop()));
}

} // namespace
} // namespace product
