#include "ProductSceneFixture.h"

// The spoken-sentence helper of the engine tests (tests/Classes/Engine).
#include "Classes/Engine/SpokenUtterance.h"

#include <algorithm>
#include <iterator>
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

    // What the microphone hears: a room of low noise, the sentence from `startSeconds` on, then `tailSeconds`
    // of the room.
    static std::vector<int16_t> sentenceInTheRoom(const spoken::Utterance& sentence, double startSeconds,
        double tailSeconds, std::mt19937& random)
    {
        std::normal_distribution<double> noise(0.0, 40.0);
        const size_t lead = size_t(startSeconds * spoken::kRate);
        std::vector<int16_t> heard(lead + sentence.stream.size() + size_t(tailSeconds * spoken::kRate));
        std::copy(sentence.stream.begin(), sentence.stream.end(), heard.begin() + long(lead));
        for (int16_t& sample : heard)
            sample = int16_t(std::clamp(double(sample) + noise(random), -32768.0, 32767.0));
        return heard;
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
    const std::vector<Animation> answers = {scene->animTavYadayada(), scene->animTavPst()};
    const char* sentences[] = {"Hello there my friend", "What are you reading today", "Please look at me",
        "Are you listening to me"};
    std::vector<Animation> heard;
    for (const char* sentence : sentences) {
        SCOPED_TRACE(sentence);
        Animation answer = speakAndAwaitAnswer(sentence, answers);
        ASSERT_TRUE(answer);
        heard.push_back(answer);
        runUntilDone(answer);
        RunLoop::main().runFor(1.0);
    }
    EXPECT_EQ(heard,
        (std::vector<Animation>{scene->animTavYadayada(), scene->animTavYadayada(), scene->animTavYadayada(),
            scene->animTavPst()}));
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
    EXPECT_EQ(speakAndAwaitAnswer("The quick brown fox jumps over the lazy dog", {scene->talkAnimation()}),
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
    std::vector<int16_t> voice(static_cast<size_t>(spoken::kRate));
    ASSERT_EQ(recording.readAudioFromBuffer(voice.data(), mark, int32_t(voice.size())), int32_t(voice.size()));
    EXPECT_TRUE(std::any_of(voice.begin(), voice.end(), [](int16_t s) { return std::abs(s) > 1000; }))
        << "the user's voice at the listening mark";
    const std::string phoneListening = scene->listeningAnim()->images().at(2);
    AnimRecording::ImageEvents* events = recording.getAnimationLayer(0, false);
    ASSERT_TRUE(events);
    EXPECT_TRUE(
        std::any_of(events->begin(), events->end(), [&](const auto& e) { return e->imagePath() == phoneListening; }));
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
    std::vector<int16_t> voice(size_t(spoken::kRate / 2));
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
    std::vector<int16_t> voice(size_t(spoken::kRate / 2));
    recording.readAudioFromBuffer(voice.data(), mark, int32_t(voice.size()));
    EXPECT_TRUE(std::any_of(voice.begin(), voice.end(), [](int16_t s) { return std::abs(s) > 1000; }));
    AnimRecording::ImageEvents* events = recording.getAnimationLayer(0, false);
    ASSERT_TRUE(events);
    EXPECT_TRUE(std::none_of(events->begin(), events->end(), [](const auto& e) {
        return e->imagePath() && e->imagePath()->find("/talk/") != std::string::npos;
    })) << "on the phone the dog's mouth never answers the user";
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
    spoken::Utterance sentence = spoken::make(folder / "sentence",
        "The quick brown fox jumps over the lazy dog, and then it runs away", 50, error, 0.4, 0.0, 0.0, 0.0);
    ASSERT_TRUE(error.empty()) << error;
    std::mt19937 random(5);
    bool startedBeforeListening = false, startedAfterListening = false;
    for (int tenths = 80; tenths <= 100; tenths += 2) {
        const double startSeconds = tenths / 10.0;
        SCOPED_TRACE(testing::Message() << "the sentence starts at " << startSeconds << " s");
        TearDown();
        SetUp();
        const size_t lead = size_t(startSeconds * spoken::kRate);
        const uint64_t voiceStart = lead + sentence.voiceStart, voiceEnd = lead + sentence.voiceEnd;
        device->addCaptureSamples(sentenceInTheRoom(sentence, startSeconds, 12, random));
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
    EXPECT_TRUE(startedBeforeListening && startedAfterListening)
        << "the start times lie on both sides of listening's return";
}

// An animation with a sound of its own stops listening, which comes back 0.3 s after it ends. A sentence
// begun at any time from well inside such an animation (the drink, the meal, the phone call, the burp) to
// after it, and going on once listening is back, gets one reply: never over the speaker, as soon after the
// sentence as a reply to a sentence begun after listening came back, holding what was said since listening
// came back. The room has not been heard before the tap (the dog starts by turning a page), so what
// listening first hears is the sentence itself. On both device kinds.
TEST_F(ProductSpeechTest, SentenceBegunDuringAnAnimationWithItsOwnSoundIsAnsweredOnceWhole)
{
    std::string error;
    spoken::Utterance sentence = spoken::make(folder / "sentence",
        "The quick brown fox jumps over the lazy dog, and then it runs away", 50, error, 0.4, 0.0, 0.0, 0.0);
    ASSERT_TRUE(error.empty()) << error;
    struct Case {
        const char* name;
        void (TavrinViewController::*touch)();
    };
    const Case animations[] = {{"drink", &TavrinViewController::touchDrink}, {"eat", &TavrinViewController::touchEat},
        {"telephone", &TavrinViewController::touchTelephone}, {"burp", &TavrinViewController::touchBurp}};
    // When the sentence starts, from listening's return; the last one starts after it, for the reference.
    const double offsets[] = {-2.5, -1.0, -0.3, -0.1, 0.3};
    std::mt19937 random(5);

    for (const char* deviceKind : {"tablet", "phone"}) {
        for (const Case& animation : animations) {
            SCOPED_TRACE(testing::Message() << deviceKind << ", " << animation.name);
            auto startTouched = [&](const std::vector<int16_t>& heard) {
                TearDown();
                SetUp();
                platform::Options options = platform::Options::current();
                options.device = deviceKind;
                platform::Options::setCurrent(options);
                platform::Screen::configure(deviceKind);
                platform::Image::clearNamedCache();
                device->addCaptureSamples(heard);
                start();
                RunLoop::main().runFor(0.5);
                (scene.get()->*animation.touch)();
            };
            // When listening comes back after the animation, in a silent room.
            startTouched(std::vector<int16_t>(size_t(30 * spoken::kRate), 0));
            ASSERT_TRUE(recorder().IsIgnoringInput());
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return !recorder().IsIgnoringInput(); }, 25));
            const double listeningBack = now();

            double referenceDelay = 0;
            for (size_t i = std::size(offsets); i-- > 0;) {
                const double startSeconds = std::max(listeningBack + offsets[i], 0.6);
                SCOPED_TRACE(testing::Message() << "the sentence starts at " << startSeconds
                                                << " s, listening is back at " << listeningBack << " s");
                const size_t lead = size_t(startSeconds * spoken::kRate);
                const uint64_t voiceStart = lead + sentence.voiceStart, voiceEnd = lead + sentence.voiceEnd;
                startTouched(sentenceInTheRoom(sentence, startSeconds, 8, random));

                // Step with the capture device, noting where in what it heard each reply started and how much
                // of the voice the reply holds (in heard seconds: the character's voice is slowed to 0.7).
                size_t seen = scene->played.size();
                std::vector<uint64_t> replies;
                double replyHolds = 0;
                while (now() < double(voiceEnd) / spoken::kRate + 3) {
                    RunLoop::main().runFor(platform::FakeAudioDevice::kTickSeconds);
                    for (; seen < scene->played.size(); ++seen) {
                        const Animation& a = scene->played[seen].animation;
                        const std::vector<Animation>& phone = scene->animTavTelephoneAnwers();
                        if (a == scene->talkAnimation() || a == scene->animTavYadayada() || a == scene->animTavPst()
                            || std::find(phone.begin(), phone.end(), a) != phone.end()) {
                            replies.push_back(device->captureFramesHeard());
                            double rate = processor().soundMode() == 1 ? 1.0 : 0.7;
                            replyHolds = (processor().writeIndex() - processor().trimSamples()) * rate / spoken::kRate;
                        }
                    }
                }
                ASSERT_EQ(replies.size(), 1u) << "one reply to the sentence";
                EXPECT_GE(replies[0], voiceEnd) << "never over the speaker";
                double delay = (double(replies[0]) - double(voiceEnd)) / spoken::kRate;
                if (offsets[i] > 0)
                    referenceDelay = delay;
                else
                    EXPECT_LE(delay, referenceDelay + 0.2) << "as soon as any other reply";
                // All that was said since listening came back, less the first 0.1 s, which only measures the room.
                double answered = (double(voiceEnd) - std::max(double(voiceStart), listeningBack * spoken::kRate))
                    / spoken::kRate;
                EXPECT_GE(replyHolds, answered - 0.1);
            }
        }
    }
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
