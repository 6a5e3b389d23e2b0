#include "Classes/fft/SoundProcessing.h"
#include "Classes/fft/SoundTouchShifter.h"
#include "Classes/fft/TalkAnimationSink.h"
#include "FakeShifter.h"
#include "Platform/Foundation/Paths.h"

#include <gtest/gtest.h>
#include <soundtouch/SoundTouch.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The processor logs through the platform log, which also writes under the app's home: keep it in a
// temporary folder.
class TemporaryHome : public testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::filesystem::temp_directory_path() / ("voice-test-" + std::to_string(getpid()));
        platform::Paths::setHome(m_home.string());
    }
    void TearDown() override { std::filesystem::remove_all(m_home); }

private:
    std::filesystem::path m_home;
};
testing::Environment* const g_home = testing::AddGlobalTestEnvironment(new TemporaryHome);

constexpr size_t kBuffer = 1103;
using Samples = std::vector<int16_t>;

Samples constant(int16_t value, size_t n = kBuffer) { return Samples(n, value); }

// `loud` samples of `value` at the start, the rest silent.
Samples loudHead(int loud, int16_t value, size_t n = kBuffer)
{
    Samples s(n, 0);
    std::fill(s.begin(), s.begin() + loud, value);
    return s;
}

Samples tone(double period, double amplitude = 8000, size_t n = kBuffer, size_t phase = 0)
{
    Samples s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * double(phase + i) / period)));
    return s;
}

struct Processor {
    FakeShifter* fake;
    std::unique_ptr<SoundProcessing> sp;

    int32_t feed(const Samples& s) { return sp->Add16BitData(s.data(), uint32_t(s.size())); }
    // A silent first buffer (it only measures the room), then one loud buffer: speech has started.
    void startSpeech(const Samples& speech = tone(100))
    {
        feed(constant(0));
        feed(speech);
        ASSERT_TRUE(sp->IsSpeechStarted());
    }
    // Feeds quiet buffers until the utterance ends; answers how many it took.
    int quietUntilEnd(int limit = 100)
    {
        for (int i = 1; i <= limit; ++i) {
            feed(constant(0));
            if (sp->IsSpeechEnded())
                return i;
        }
        return -1;
    }
    std::vector<int16_t> readAll()
    {
        std::vector<int16_t> out(size_t(sp->writeIndex()) + 64);
        out.resize(size_t(sp->ReadFromBuffer(out.data(), 0, int32_t(out.size()))));
        return out;
    }
};

// A processor that has heard a silent room for five buffers (so the speech test runs), then cleared.
Processor makeProcessor(unsigned latency = 0, uint32_t capacity = 165375, uint32_t chunk = 2048)
{
    auto fake = std::make_unique<FakeShifter>(latency);
    FakeShifter* raw = fake.get();
    Processor p{raw, std::make_unique<SoundProcessing>(capacity, chunk, std::move(fake))};
    for (int i = 0; i < SoundProcessing::kNoisePeakCount; ++i)
        p.feed(constant(0));
    p.sp->ClearBuffer();
    return p;
}

struct RecordingSink : TalkAnimationSink {
    void setAudioChunks(const int32_t* chunks, int32_t count, int32_t repeat) override
    {
        calls += 1;
        lastCount = count;
        lastRepeat = repeat;
        values.assign(chunks, chunks + std::max(count, 1));
    }
    int calls = 0;
    int32_t lastCount = 0, lastRepeat = -1;
    std::vector<int32_t> values;
};

// ---- the two tests and their thresholds -------------------------------------------------------------

TEST(SpeechTests, ThresholdsStayInsideTheSixteenBitRange)
{
    struct Row {
        int32_t noise, start, quiet;
    };
    for (Row r : {Row{0, 2000, 1000}, Row{1000, 3000, 2000}, Row{10000, 13000, 12000}, Row{26000, 32767, 31200},
             Row{32767, 32767, 32767}}) {
        EXPECT_EQ(speechStartThreshold(r.noise), r.start) << r.noise;
        EXPECT_EQ(silenceThreshold(r.noise), r.quiet) << r.noise;
    }
}

TEST(SpeechTests, StartNeedsMoreThanTwentyLoudSamplesAndAMeanLevelOfFifty)
{
    struct Row {
        const char* what;
        Samples buffer;
        int16_t noise;
        bool start;
    };
    Samples quietBody = loudHead(21, 2001);
    std::fill(quietBody.begin() + 21, quietBody.end(), 13); // mean now above 50, no further loud samples
    const Row rows[] = {
        {"21 at 2001, mean below 50", loudHead(21, 2001), 0, false},
        {"21 at 2001, mean 50 or more", quietBody, 0, true},
        {"28 at 2001", loudHead(28, 2001), 0, true},
        {"exactly 20 at full scale", loudHead(20, 32767), 0, false},
        {"21 at the threshold 3000", loudHead(21, 3000), 1000, false},
        {"21 just above it", loudHead(21, 3001), 1000, true},
        {"21 at 13001 over noise 10000", loudHead(21, 13001), 10000, true},
        {"21 at 13000 over noise 10000", loudHead(21, 13000), 10000, false},
        {"loud room: everything at 20000", constant(20000), 26000, false},
        {"clipping at -32768 counts in 32 bits", loudHead(21, -32768), 0, true},
        {"empty buffer", Samples{}, 0, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(isSpeachStart(r.buffer.data(), uint32_t(r.buffer.size()), r.noise), r.start) << r.what;
}

TEST(SpeechTests, QuietMeansFewerThanTwentySamplesAboveTheQuietThreshold)
{
    struct Row {
        const char* what;
        Samples buffer;
        int16_t noise;
        bool quiet;
    };
    const Row rows[] = {
        {"19 above 2000", loudHead(19, 2001), 1000, true},
        {"20 above 2000", loudHead(20, 2001), 1000, false},
        {"20 at 2000", loudHead(20, 2000), 1000, true},
        {"20 above 12000", loudHead(20, 12001), 10000, false},
        {"20 at 12000", loudHead(20, 12000), 10000, true},
        {"loud room: everything at 30000", constant(30000), 30000, true},
        {"empty buffer", Samples{}, 0, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(isSilenceInBuffer(r.buffer.data(), uint32_t(r.buffer.size()), r.noise), r.quiet) << r.what;
}

TEST(SpeechTests, SmallHelpers)
{
    Samples s = {3, -32768, 100};
    EXPECT_EQ(calcAverageMaxLimit(s.data(), 3), 32768);
    EXPECT_EQ(calcAverageMaxLimit(s.data(), 0), 0);
    EXPECT_FLOAT_EQ(mixAudioSamples(0.5f, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(mixAudioSamples(0.0f, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(mixAudioSamples(-1.0f, -1.0f), -1.0f);
    EXPECT_FLOAT_EQ(mixAudioSamples(1.5f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GetNormFactorToInt(0.0f), 25000.0f);
    EXPECT_FLOAT_EQ(GetNormFactorToInt(0.5f), 50000.0f);
}

// ---- the utterance ---------------------------------------------------------------------------------

// The first buffer after a clear never starts speech; when it is speech (listening came back mid-sentence)
// it does not lift the room's level, so the same sound in the next buffer is speech.
TEST(SoundProcessingTest, FirstBufferAfterAClearOnlyMeasuresTheRoom)
{
    Processor p = makeProcessor();
    p.feed(constant(32767));
    EXPECT_FALSE(p.sp->IsSpeechStarted());
    EXPECT_EQ(p.sp->noiseLevel(), 0);
    EXPECT_EQ(p.sp->writeIndex(), 0);
    p.feed(constant(32767));
    EXPECT_TRUE(p.sp->IsSpeechStarted());
}

// The room's level is the quietest of the last five buffers taken for the room, and carries over a clear.
TEST(SoundProcessingTest, NoiseLevelIsTheQuietestOfTheLastFivePeaksAndCarriesOver)
{
    Processor p = makeProcessor();
    for (int16_t peak : {100, 600, 300, 200, 500, 400})
        p.feed(loudHead(1, peak));
    EXPECT_EQ(p.sp->noiseLevel(), 200);
    p.sp->ClearBuffer();
    EXPECT_EQ(p.sp->noiseLevel(), 0);
    p.feed(loudHead(1, 700)); // the peaks survive a clear: 300, 200, 500, 400, 700
    EXPECT_EQ(p.sp->noiseLevel(), 200);
    for (int16_t peak : {900, 800, 1000, 1100})
        p.feed(loudHead(1, peak));
    EXPECT_EQ(p.sp->noiseLevel(), 700) << "a room that got louder for five buffers is louder";
}

// Speech taken for the room does not make the rest of a sentence read as quiet: listening that comes back
// (after a clear) in the middle of a sentence, whose first buffer only measures the room, still hears the
// sentence as speech until the sentence ends, however soft its quieter buffers are.
TEST(SoundProcessingTest, SpeechTakenForTheRoomDoesNotSilenceTheSentence)
{
    // A sentence as buffers: loud syllables (peak 9000) with softer ones (peak 2500) between them.
    auto syllable = [](bool loud) { return tone(40, loud ? 9000 : 2500); };
    Processor p = makeProcessor();
    for (int i = 0; i < 5; ++i)
        p.feed(loudHead(30, 150)); // the room heard before listening stopped
    p.sp->ClearBuffer();
    p.feed(syllable(true)); // listening comes back mid-sentence
    p.feed(syllable(true));
    ASSERT_TRUE(p.sp->IsSpeechStarted());
    for (int i = 0; i < 20; ++i) {
        p.feed(syllable(i % 6 == 0));
        ASSERT_FALSE(p.sp->IsSpeechEnded()) << "buffer " << i;
    }
    EXPECT_EQ(p.quietUntilEnd(), 5);

    // Never heard before: the first buffers of all are the sentence, with a short gap between two words
    // (peak 1000); the gap is the level.
    auto fresh = std::make_unique<SoundProcessing>(165375, 2048, std::make_unique<FakeShifter>(0));
    Samples first[] = {syllable(true), syllable(true), tone(40, 1000), syllable(true), syllable(true)};
    for (const Samples& s : first)
        fresh->Add16BitData(s.data(), uint32_t(s.size()));
    EXPECT_EQ(fresh->noiseLevel(), 1000);
    Samples loud = syllable(true);
    fresh->Add16BitData(loud.data(), uint32_t(loud.size()));
    ASSERT_TRUE(fresh->IsSpeechStarted());
    for (int i = 0; i < 20; ++i) {
        Samples s = syllable(i % 6 == 0);
        fresh->Add16BitData(s.data(), uint32_t(s.size()));
        ASSERT_FALSE(fresh->IsSpeechEnded()) << "buffer " << i;
    }
}

// Listening that first comes back in the middle of a sentence, before the room has ever been heard: while
// the sentence gives no sign of the room nothing counts as speech; its first pause shows the room, and the
// sentence then counts from its first buffer on (all of it kept), so that its soft syllables do not end it
// and its quiet end does, after the usual five buffers.
TEST(SoundProcessingTest, SpeechHeardBeforeTheRoomCountsFromItsFirstBuffer)
{
    auto syllable = [](bool loud) { return tone(40, loud ? 9000 : 2500); };
    Processor p{nullptr, std::make_unique<SoundProcessing>(165375, 2048, std::make_unique<FakeShifter>(0))};
    p.feed(syllable(false)); // the first buffer only measures
    const int sentence = 12;
    for (int i = 0; i < sentence; ++i) {
        p.feed(syllable(i % 4 != 1));
        ASSERT_FALSE(p.sp->IsSpeechStarted()) << "buffer " << i;
    }
    p.feed(constant(0));
    ASSERT_TRUE(p.sp->IsSpeechStarted());
    EXPECT_EQ(p.sp->writeIndex(), int32_t((sentence + 1) * kBuffer)) << "the kept sentence and the pause";
    EXPECT_EQ(p.sp->noiseLevel(), 0);
    for (int i = 0; i < 20; ++i) {
        p.feed(syllable(i % 2 == 0));
        ASSERT_FALSE(p.sp->IsSpeechEnded()) << "buffer " << i;
    }
    EXPECT_EQ(p.quietUntilEnd(), 5);
}

// A room that is neither quiet nor steady is taken as it is after two seconds of it: then speech over it
// counts at once.
TEST(SoundProcessingTest, AnUnsettledRoomIsKnownAfterTwoSeconds)
{
    Processor p{nullptr, std::make_unique<SoundProcessing>(165375, 2048, std::make_unique<FakeShifter>(0))};
    const int16_t peaks[] = {1500, 2000, 2500, 3000};
    for (int i = 0; i < 20; ++i) {
        p.feed(tone(4, peaks[i % 4]));
        ASSERT_FALSE(p.sp->IsSpeechStarted()) << "buffer " << i;
    }
    EXPECT_EQ(p.sp->noiseLevel(), 1500);
    p.feed(tone(100, 8000));
    EXPECT_TRUE(p.sp->IsSpeechStarted());
}

// A fresh processor has heard no room yet: a steady sound, however loud, is the room once five buffers of
// it are alike, and then its level decides.
TEST(SoundProcessingTest, TheRoomIsHeardForFiveBuffersBeforeSpeech)
{
    auto processor = std::make_unique<SoundProcessing>(165375, 2048, std::make_unique<FakeShifter>(0));
    Samples room = tone(4, 3000);
    for (int i = 0; i < SoundProcessing::kNoisePeakCount; ++i) {
        processor->Add16BitData(room.data(), uint32_t(room.size()));
        EXPECT_FALSE(processor->IsSpeechStarted()) << "buffer " << i + 1;
    }
    EXPECT_EQ(processor->noiseLevel(), 3000);
    processor->Add16BitData(room.data(), uint32_t(room.size()));
    EXPECT_FALSE(processor->IsSpeechStarted()) << "the room's own level is no speech";
    Samples speech = tone(100, 8000);
    processor->Add16BitData(speech.data(), uint32_t(speech.size()));
    EXPECT_TRUE(processor->IsSpeechStarted());
}

// The quiet tail of an utterance is the room: its buffers from the second on become the noise peaks that
// the next utterance starts from.
TEST(SoundProcessingTest, TheQuietTailOfSpeechTeachesTheRoomsLevel)
{
    Processor p = makeProcessor();
    p.startSpeech();
    for (int i = 0; i < 5; ++i)
        p.feed(loudHead(1, 700));
    ASSERT_TRUE(p.sp->IsSpeechEnded());
    EXPECT_EQ(p.sp->noiseLevel(), 0) << "the level stays as it was during speech";
    p.sp->ClearBuffer();
    p.feed(loudHead(1, 900));
    EXPECT_EQ(p.sp->noiseLevel(), 700);
}

TEST(SoundProcessingTest, PreSpeechBufferOpensTheOutput)
{
    Processor p = makeProcessor();
    p.feed(constant(0));
    p.feed(constant(300)); // below the start threshold: kept as the buffer before speech
    EXPECT_FALSE(p.sp->IsSpeechStarted());
    int32_t received = p.feed(tone(100));
    EXPECT_TRUE(p.sp->IsSpeechStarted());
    EXPECT_EQ(received, int32_t(2 * kBuffer));
    EXPECT_FLOAT_EQ(p.sp->outputBuffer()[0], 300.0f / 32768.0f);
    EXPECT_FLOAT_EQ(p.sp->outputBuffer()[kBuffer + 25], 8000.0f / 32768.0f);
}

TEST(SoundProcessingTest, QuietRunEndsTheUtteranceWithTheTrim)
{
    struct Row {
        const char* what;
        bool realShifter;
        bool longer;
        int mode;
        int buffers;
        int32_t trim;
    };
    const Row rows[] = {
        {"mode 0", false, false, 0, 5, 3938},
        {"mode 0, real shifter", true, false, 0, 5, 3938},
        {"mode 0, longer wait", false, true, 0, 30, 42544},
        {"mode 1", false, false, 1, 5, 2757},
    };
    for (const Row& r : rows) {
        Processor p = r.realShifter ? Processor{nullptr, std::make_unique<SoundProcessing>(165375, 2048)}
                                    : makeProcessor();
        if (r.realShifter) {
            for (int i = 0; i < SoundProcessing::kNoisePeakCount; ++i)
                p.feed(constant(0));
            p.sp->ClearBuffer();
        }
        p.sp->SetSilenceListeningTime(r.longer);
        p.sp->SetSoundMode(r.mode);
        p.startSpeech();
        EXPECT_EQ(p.quietUntilEnd(), r.buffers) << r.what;
        EXPECT_EQ(p.sp->trimSamples(), r.trim) << r.what;
    }
}

TEST(SoundProcessingTest, OneLoudBufferRestartsTheQuietRun)
{
    Processor p = makeProcessor();
    p.startSpeech();
    for (int i = 0; i < 4; ++i)
        p.feed(constant(0));
    p.feed(tone(100));
    EXPECT_FALSE(p.sp->IsSpeechEnded());
    EXPECT_EQ(p.quietUntilEnd(), 5); // the tenth buffer after speech
}

TEST(SoundProcessingTest, FullOutputEndsTheUtteranceUntrimmed)
{
    Processor p = makeProcessor(0, 20000, 2048);
    p.startSpeech();
    int buffers = 0;
    while (!p.sp->IsSpeechEnded() && buffers < 100) {
        p.feed(tone(100));
        ++buffers;
    }
    EXPECT_TRUE(p.sp->IsSpeechEnded());
    EXPECT_LE(p.sp->writeIndex(), 20000);
    EXPECT_GT(p.sp->writeIndex(), 20000 - 2048);
    EXPECT_EQ(p.sp->trimSamples(), 0);
    EXPECT_EQ(p.readAll().size(), size_t(p.sp->writeIndex()));
}

TEST(SoundProcessingTest, BuffersLargerThanOneSecondAreTakenInSlices)
{
    Processor p = makeProcessor();
    Samples big = tone(100, 8000, 30000);
    std::fill(big.begin(), big.begin() + 11025, 0); // first slice: the room
    EXPECT_EQ(p.feed(big), int32_t(30000 - 11025));
    EXPECT_EQ(p.sp->buffersSeen(), 3);
    EXPECT_TRUE(p.sp->IsSpeechStarted());
}

TEST(SoundProcessingTest, RequestedClearHappensAtTheNextBuffer)
{
    Processor p = makeProcessor();
    p.startSpeech();
    p.quietUntilEnd();
    p.sp->RequestClear();
    EXPECT_TRUE(p.sp->IsSpeechEnded()); // nothing is cleared until the capture side runs again
    p.feed(tone(100));
    EXPECT_FALSE(p.sp->IsSpeechStarted()); // the buffer counted as the first after a clear
    EXPECT_FALSE(p.sp->IsSpeechEnded());
    EXPECT_EQ(p.sp->buffersSeen(), 1);
    EXPECT_EQ(p.sp->writeIndex(), 0);
}

TEST(SoundProcessingTest, ClearDropsWhatTheShifterStillHolds)
{
    Processor p = makeProcessor(500);
    p.startSpeech(constant(9000));
    p.sp->ClearBuffer(); // dropped before its end, never flushed
    p.startSpeech(constant(-4000));
    p.sp->FlushProcessingBuffer();
    const float* out = p.sp->outputBuffer();
    for (int i = 0; i < p.sp->writeIndex(); ++i)
        ASSERT_FLOAT_EQ(out[i], -4000.0f / 32768.0f) << i;
    EXPECT_EQ(p.sp->writeIndex(), int32_t(kBuffer));
}

TEST(SoundProcessingTest, FlushCollectsTheHeldTailAsAQuietBuffer)
{
    Processor p = makeProcessor(500);
    p.startSpeech();
    EXPECT_EQ(p.sp->writeIndex(), int32_t(kBuffer - 500));
    p.sp->FlushProcessingBuffer();
    EXPECT_EQ(p.sp->writeIndex(), int32_t(kBuffer));
    EXPECT_EQ(p.quietUntilEnd(), 4); // the flush was the first quiet buffer
}

// ---- reading the output ----------------------------------------------------------------------------

TEST(SoundProcessingTest, ReadOutPeaksAt25000)
{
    Processor p = makeProcessor();
    p.startSpeech(tone(100, 8000));
    p.quietUntilEnd();
    std::vector<int16_t> out = p.readAll();
    ASSERT_EQ(out.size(), size_t(p.sp->writeIndex() - 3938));
    const float gain = 25000.0f / (8000.0f / 32768.0f);
    int16_t peak = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float expected = p.sp->outputBuffer()[i] * gain;
        ASSERT_NEAR(out[i], expected, 1.0) << i;
        ASSERT_LE(std::abs(out[i]), 25000);
        peak = std::max<int16_t>(peak, int16_t(std::abs(out[i])));
    }
    EXPECT_GE(peak, 24999);

    int16_t small[4];
    EXPECT_EQ(p.sp->ReadFromBuffer(small, uint32_t(out.size() - 2), 4), 2);
    EXPECT_EQ(p.sp->ReadFromBuffer(small, uint32_t(out.size()), 4), 0);
    EXPECT_EQ(p.sp->ReadFromBuffer(small, 0, 0), 0);
    EXPECT_EQ(p.sp->CopyBuffer(small, 4), 4);
    EXPECT_EQ(small[0], out[0]);
}

TEST(SoundProcessingTest, ReadOutOfSilenceStaysSilent)
{
    Processor p = makeProcessor();
    p.fake->mute = true; // output made of silence only: the peak stays 0 and the gain is 25000
    p.startSpeech();
    EXPECT_FLOAT_EQ(p.sp->peakMagnitude(), 0.0f);
    std::vector<int16_t> out = p.readAll();
    EXPECT_EQ(out.size(), kBuffer);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), ptrdiff_t(kBuffer));
}

TEST(SoundProcessingTest, PhoneModeAddsAnEchoTail)
{
    Processor p = makeProcessor();
    p.sp->SetSoundMode(1);
    p.startSpeech(tone(100, 8000));
    p.quietUntilEnd();
    int32_t end = p.sp->writeIndex() - p.sp->trimSamples();
    std::vector<int16_t> out = p.readAll();
    ASSERT_EQ(out.size(), size_t(end + 10));
    float gain = 25000.0f / p.sp->peakMagnitude();
    const float* processed = p.sp->outputBuffer();
    for (int i = 0; i < 10; ++i) // the tail is the echo alone
        EXPECT_NEAR(out[size_t(end + i)], 0.3f * processed[end - 10 + i] * gain, 1.0) << i;
    for (int i = 10; i < 60; ++i) // inside, the echo is mixed in
        EXPECT_NEAR(out[size_t(i)],
            std::clamp(mixAudioSamples(processed[i], 0.3f * processed[i - 10]) * gain, -25000.0f, 25000.0f), 1.0)
            << i;
    int16_t none[4];
    EXPECT_EQ(p.sp->ReadFromBuffer(none, uint32_t(end + 10), 4), 0);
}

// ---- sound modes -----------------------------------------------------------------------------------

TEST(SoundProcessingTest, SoundModeSettingsAndIdempotence)
{
    auto fake = std::make_unique<FakeShifter>(0);
    Processor p{fake.get(), nullptr};
    p.sp = std::make_unique<SoundProcessing>(165375, 2048, std::move(fake));
    using Log = std::vector<std::string>;
    EXPECT_EQ(p.fake->log, (Log{"clear", "tempo 0", "pitch 2.000000", "rate -30"}));
    p.fake->log.clear();
    p.sp->SetSoundMode(1);
    EXPECT_EQ(p.fake->log, (Log{"pitch 0.000000", "tempo 0", "rate 0"}));
    p.sp->SetSoundMode(1);
    EXPECT_EQ(p.fake->log.size(), 3u);
    EXPECT_EQ(p.sp->soundMode(), 1);
    p.fake->log.clear();
    p.sp->SetSoundMode(0);
    EXPECT_EQ(p.fake->log, (Log{"tempo 0", "pitch 2.000000", "rate -30"}));
}

// The shifter the processor makes for itself: the character's voice (rate -30 %: output over input 1 / 0.7),
// with SoundTouch's time stretch tuned for speech.
TEST(SoundProcessingTest, TheRealShifterIsSetUpForTheVoice)
{
    std::unique_ptr<PitchShifter> made = initSoundTouch();
    auto* shifter = dynamic_cast<SoundTouchShifter*>(made.get());
    ASSERT_NE(shifter, nullptr);
    struct Row {
        const char* what;
        int setting;
        int value;
    };
    const Row rows[] = {
        {"quick seek off", SETTING_USE_QUICKSEEK, 0},
        {"anti-alias filter off", SETTING_USE_AA_FILTER, 0},
        {"sequence of 40 ms", SETTING_SEQUENCE_MS, 40},
        {"seek window of 15 ms", SETTING_SEEKWINDOW_MS, 15},
        {"overlap of 8 ms", SETTING_OVERLAP_MS, 8},
    };
    for (const Row& r : rows)
        EXPECT_EQ(shifter->setting(r.setting), r.value) << r.what;
    EXPECT_NEAR(shifter->effectiveRateTimesTempo(), 0.7, 1e-6);
}

// ---- pitch estimation ------------------------------------------------------------------------------

TEST(PitchTest, AutoCorrelationFindsThePeriod)
{
    for (int lag : {100, 65, 49, 42}) {
        std::vector<float> v(1102);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = float(std::sin(2 * M_PI * double(i) / lag));
        EXPECT_FLOAT_EQ(autoCorrelation(v.data(), 1102, 1102, 11025), float(11025 / lag)) << lag;
    }
    std::vector<float> silence(1102, 0.0f);
    EXPECT_EQ(autoCorrelation(silence.data(), 1102, 1102, 11025), 0.0f);
}

TEST(PitchTest, EstimateSetsTheShift)
{
    struct Row {
        int lag;
        int32_t pitch;
        float shift;
    };
    const Row rows[] = {{100, 110, 2.0f}, {65, 169, 2.0f}, {64, 172, 1.9555556f}, {49, 225, 0.7777778f},
        {43, 256, 0.0888889f}, {42, 262, 0.0f}};
    for (const Row& r : rows) {
        Processor p = makeProcessor();
        p.feed(constant(0));
        for (int b = 0; b < 5; ++b)
            p.feed(tone(r.lag, 8000, kBuffer, size_t(b) * kBuffer));
        SoundProcessing::PitchStatus status = p.sp->GetPitchStatus();
        EXPECT_EQ(status.detectedPitch, r.pitch) << r.lag;
        EXPECT_NEAR(status.pitchSemiTones, r.shift, 1e-5) << r.lag;
        EXPECT_NEAR(p.fake->pitch, r.shift, 1e-5) << r.lag;
        bool restarted = r.shift != 2.0f;
        // A restart puts the first 5515 speech samples in again and begins the output anew.
        EXPECT_EQ(p.fake->puts.back() == 5515u, restarted) << r.lag;
        EXPECT_EQ(p.sp->writeIndex(), int32_t(5 * kBuffer)) << r.lag;
    }
}

TEST(PitchTest, NoCountingWindowChangesNothing)
{
    Processor p = makeProcessor();
    p.feed(constant(0));
    for (int b = 0; b < 6; ++b)
        p.feed(tone(12, 8000, kBuffer, size_t(b) * kBuffer)); // 918 Hz: above any voice
    EXPECT_EQ(p.sp->GetPitchStatus().detectedPitch, 2);
    EXPECT_FLOAT_EQ(p.sp->GetPitchStatus().pitchSemiTones, 2.0f);
    EXPECT_EQ(p.fake->puts.size(), 6u);
}

TEST(PitchTest, SameSpeakerTwiceRestartsOnlyTheFirstReply)
{
    Processor p = makeProcessor();
    for (int utterance = 0; utterance < 2; ++utterance) {
        p.sp->ClearBuffer();
        p.fake->puts.clear();
        p.feed(constant(0));
        for (int b = 0; b < 6; ++b)
            p.feed(tone(49, 8000, kBuffer, size_t(b) * kBuffer));
        bool restarted = std::count(p.fake->puts.begin(), p.fake->puts.end(), 5515u) > 0;
        EXPECT_EQ(restarted, utterance == 0) << utterance;
        EXPECT_EQ(p.sp->GetPitchStatus().detectedPitch, 225);
    }
}

TEST(PitchTest, EstimateAppliesInPhoneModeToo)
{
    Processor p = makeProcessor();
    p.sp->SetSoundMode(1);
    p.feed(constant(0));
    for (int b = 0; b < 5; ++b)
        p.feed(tone(49, 8000, kBuffer, size_t(b) * kBuffer));
    EXPECT_NEAR(p.fake->pitch, 0.7777778f, 1e-5);
}

// ---- phone filter ----------------------------------------------------------------------------------

TEST(PhoneFilterTest, ImpulseGivesTheCoefficientsAndChunksHaveNoHistory)
{
    SoundProcessing sp(165375, 2048, std::make_unique<FakeShifter>());
    std::vector<float> in(2048, 0.0f), out(2048, 1.0f);
    in[0] = 1.0f;
    EXPECT_EQ(sp.DoPhoneFilter(in.data(), out.data(), 2048), 2048);
    const float c[10] = {0.055801f, 0.008766f, 0.061551f, 0.012679f, 0.0f, -0.018314f, -0.131896f, -0.029803f,
        -0.353405f, 0.450783f};
    for (int j = 0; j < 10; ++j) {
        EXPECT_FLOAT_EQ(out[size_t(j)], c[j]) << j;
        EXPECT_FLOAT_EQ(out[size_t(19 - j)], c[j]) << j;
    }
    for (size_t k = 20; k < out.size(); ++k)
        ASSERT_EQ(out[k], 0.0f);

    // A constant chunk: the first sample uses one tap, the 20th and later all twenty.
    std::fill(in.begin(), in.end(), 0.5f);
    sp.DoPhoneFilter(in.data(), out.data(), 2048);
    EXPECT_FLOAT_EQ(out[0], 0.5f * 0.055801f);
    float all = 0;
    for (float v : c)
        all += 2 * v;
    EXPECT_NEAR(out[19], 0.5f * all, 1e-6);
    EXPECT_NEAR(out[2047], 0.5f * all, 1e-6);
}

TEST(PhoneFilterTest, PhoneModeFiltersEachReceivedChunk)
{
    Processor p = makeProcessor();
    p.sp->SetSoundMode(1);
    p.startSpeech(constant(16384));
    p.feed(constant(16384));
    EXPECT_FLOAT_EQ(p.sp->outputBuffer()[0], 0.5f * 0.055801f);
    // The next chunk starts afresh, as if nothing came before it.
    EXPECT_FLOAT_EQ(p.sp->outputBuffer()[kBuffer], 0.5f * 0.055801f);
}

// ---- mouth levels ----------------------------------------------------------------------------------

TEST(MouthLevelTest, BinLevels)
{
    struct Row {
        const char* what;
        Samples speech;
        int32_t level;
    };
    const Row rows[] = {
        {"all at 0.5", constant(16384), 16384},
        {"all at full scale", constant(-32768), 31744},
        {"22 at 0.9", loudHead(22, 29491), 0},
        {"23 at 0.9", loudHead(23, 29491), 28672},
    };
    for (const Row& r : rows) {
        Processor p = makeProcessor();
        p.startSpeech(r.speech);
        EXPECT_EQ(p.sp->binsUsed(), 1) << r.what;
        EXPECT_EQ(p.sp->loudnessBins()[0], r.level) << r.what;
        EXPECT_EQ(p.sp->loudnessBins()[1], -1) << r.what;
    }
    Processor p = makeProcessor();
    p.feed(constant(0));
    for (int b = 0; b < 10; ++b)
        p.feed(constant(16384));
    EXPECT_EQ(p.sp->binsUsed(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p.sp->loudnessBins()[i], 16384) << i;
}

TEST(MouthLevelTest, HandOverAtTheEndWithFourFewerBins)
{
    Processor p = makeProcessor();
    RecordingSink sink;
    p.sp->SetTalkAnimation(&sink);
    p.startSpeech(constant(16384));
    EXPECT_EQ(sink.calls, 0);
    p.quietUntilEnd(); // speech 1103 + 5 quiet: 6 complete bins
    EXPECT_EQ(p.sp->binsUsed(), 6);
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.lastCount, 2);
    EXPECT_EQ(sink.lastRepeat, 0);
    EXPECT_EQ(sink.values, (std::vector<int32_t>{16384, 0}));
    p.sp->FlushProcessingBuffer(); // every buffer after the end hands over again
    EXPECT_EQ(sink.calls, 2);
}

TEST(MouthLevelTest, ShortAndLongerWaitCounts)
{
    {
        // Speech as short as a quarter buffer: 3 complete bins, a count of -1.
        Processor p = makeProcessor();
        RecordingSink sink;
        p.sp->SetTalkAnimation(&sink);
        p.feed(constant(0));
        p.feed(Samples(300, 16384));
        for (int i = 0; i < 3; ++i)
            p.feed(constant(0));
        p.feed(Samples(100, 0));
        p.feed(Samples(100, 0));
        ASSERT_TRUE(p.sp->IsSpeechEnded());
        EXPECT_EQ(p.sp->binsUsed(), 3);
        EXPECT_EQ(sink.lastCount, -1);
    }
    {
        Processor p = makeProcessor();
        RecordingSink sink;
        p.sp->SetTalkAnimation(&sink);
        p.sp->SetSilenceListeningTime(true);
        p.startSpeech();
        p.quietUntilEnd();
        EXPECT_EQ(sink.lastCount, p.sp->binsUsed() - 23);
    }
}

TEST(MouthLevelTest, FullBinsWarnOncePerBuffer)
{
    // 10 bins, filled one sample at a time so that the whole capacity can be written.
    Processor p = makeProcessor(0, 11025, 1);
    p.feed(constant(0));
    for (int b = 0; b < 9; ++b)
        p.feed(constant(16384));
    EXPECT_EQ(p.sp->binsUsed(), 9);
    testing::internal::CaptureStderr();
    p.feed(constant(16384)); // completes the tenth bin
    p.feed(constant(16384));
    p.feed(constant(16384));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.sp->binsUsed(), 10);
    size_t warnings = 0;
    for (size_t at = err.find("Warning: Audio Bins full"); at != std::string::npos;
         at = err.find("Warning: Audio Bins full", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 2u);
}

TEST(MouthLevelTest, BinsStopAtCapacityWhenOutputHoldsMore)
{
    // 1102000 samples make 999 bins, yet the output can complete 1000 of them.
    Processor p = makeProcessor(0, 1102000, 1102);
    p.feed(constant(0));
    Samples loud = constant(16384, 11020); // whole bins per buffer
    for (int b = 0; b < 101 && !p.sp->IsSpeechEnded(); ++b)
        p.feed(loud);
    EXPECT_EQ(p.sp->writeIndex(), 1102000);
    EXPECT_EQ(p.sp->binCapacity(), 999);
    EXPECT_EQ(p.sp->binsUsed(), 999);
}

} // namespace

namespace {

// The capture thread feeds utterances as fast as it can while the main thread changes the sound mode,
// reads the output out, hands the mouth levels over, flushes and clears, as the scenes do: every one of
// those runs under the processor's lock, so the shifter and the output are never used by both at once.
TEST(SoundProcessingThreads, CaptureFeedsWhileTheMainThreadDrivesTheProcessor)
{
    SoundProcessing processor(165375, 2048);
    RecordingSink sink;
    processor.SetTalkAnimation(&sink);
    std::atomic<bool> stop{false};
    std::atomic<int> utterances{0};
    std::thread capture([&] {
        Samples quiet = constant(0), speech = tone(100), noise = tone(7, 300);
        // As the capture queue does, nothing more is handed in once an utterance is finished, until the
        // processor is cleared.
        auto feed = [&](const Samples& buffer) {
            if (processor.IsSpeechEnded())
                std::this_thread::yield();
            else
                processor.Add16BitData(buffer.data(), uint32_t(buffer.size()));
        };
        while (!stop) {
            for (int i = 0; i < 6; ++i)
                feed(quiet);
            for (int i = 0; i < 12; ++i)
                feed(speech);
            for (int i = 0; i < 6; ++i)
                feed(noise);
            utterances += 1;
        }
    });
    std::vector<int16_t> out(4096);
    int outOfRange = 0;
    for (int i = 0; i < 10000 || utterances < 3; ++i) {
        if (i % 50 == 0)
            processor.SetSoundMode((i / 50) % 2);
        int32_t n = processor.ReadFromBuffer(out.data(), uint32_t(i % 7) * 512, int32_t(out.size()));
        for (int32_t k = 0; k < n; ++k)
            outOfRange += std::abs(int(out[size_t(k)])) > 25000;
        if (i % 97 == 0)
            processor.SyncAnimationFrames();
        if (i % 131 == 0)
            processor.FlushProcessingBuffer();
        if (i % 211 == 0)
            processor.ClearBuffer();
        if (i % 17 == 0) {
            // The scene dropping what was heard.
            processor.RequestClear();
            processor.SetSpeechEnded(false);
        }
    }
    stop = true;
    capture.join();
    EXPECT_EQ(outOfRange, 0);
    EXPECT_GE(utterances, 3);
}

} // namespace
