#pragma once

// Shared pieces of the playback tests: the fake audio devices on the manual clock, a voice processor whose
// "changed voice" is its input unchanged, WAV fixtures written on the fly, and a notification spy.

#include "Classes/Sharing/AnimRecording.h"
#include "Classes/fft/PitchShifter.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/FakeAudioDevice.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace playback {

using Samples = std::vector<int16_t>;

// Distinct non-zero values, so that a skipped or repeated stretch shows.
inline Samples ramp(size_t n, int first = 1)
{
    Samples s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = int16_t(first + int(i % 30000));
    return s;
}

// Hands its input back unchanged.
class PassThroughShifter : public PitchShifter {
public:
    void putSamples(const float* samples, unsigned count) override
    {
        m_held.insert(m_held.end(), samples, samples + count);
    }
    unsigned receiveSamples(float* output, unsigned maxSamples) override
    {
        unsigned n = unsigned(std::min<size_t>(m_held.size(), maxSamples));
        std::copy(m_held.begin(), m_held.begin() + n, output);
        m_held.erase(m_held.begin(), m_held.begin() + n);
        return n;
    }
    void clear() override { m_held.clear(); }
    void flush() override { }
    void setPitchSemiTones(float) override { }
    void setTempoChange(float) override { }
    void setRateChange(float) override { }
    double effectiveRateTimesTempo() const override { return 1.0; }

private:
    std::deque<float> m_held;
};

inline std::unique_ptr<SoundProcessing> makeProcessor()
{
    return std::make_unique<SoundProcessing>(165375, 2048, std::make_unique<PassThroughShifter>());
}

// Feeds the processor a quiet room long enough to measure it, a spoken stretch of `buffers` loud 0.1 s
// buffers, then quiet until the end of speech is noticed, and flushes it: its output is a reply ready to
// play.
inline void speak(SoundProcessing& processor, int buffers)
{
    Samples quiet(1103, 0);
    for (int i = 0; i < SoundProcessing::kNoisePeakCount; ++i)
        processor.Add16BitData(quiet.data(), 1103);
    for (int b = 0; b < buffers; ++b) {
        Samples loud(1103);
        for (size_t i = 0; i < loud.size(); ++i)
            loud[i] = int16_t((i / 25) % 2 ? 8000 : -8000);
        processor.Add16BitData(loud.data(), 1103);
    }
    for (int i = 0; i < 200 && !processor.IsSpeechEnded(); ++i)
        processor.Add16BitData(quiet.data(), 1103);
    processor.FlushProcessingBuffer();
}

inline Samples readAll(SoundProcessing& processor)
{
    Samples out(200000);
    out.resize(size_t(std::max(0, processor.ReadFromBuffer(out.data(), 0, int32_t(out.size())))));
    return out;
}

inline std::string writeWav(const std::filesystem::path& path, const Samples& samples,
    const platform::AudioStreamDescription& format = platform::AudioStreamDescription::deviceFormat())
{
    std::unique_ptr<platform::WavWriter> writer;
    EXPECT_EQ(platform::WavWriter::create(path.string(), format, writer), 0);
    if (writer) {
        writer->append(samples.data(), samples.size() * 2);
        writer->finish();
    }
    return path.string();
}

// Where `needle` first occurs inside `haystack`, or -1.
inline long find(const Samples& haystack, const Samples& needle)
{
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    return it == haystack.end() ? -1 : long(it - haystack.begin());
}

struct NotificationSpy {
    struct Event {
        std::string name;
        double clock;
        std::any object;
    };
    explicit NotificationSpy(std::vector<std::string> names)
    {
        for (const auto& name : names) {
            platform::NotificationCenter::defaultCenter().addObserver(this, name,
                [this](const platform::Notification& n) {
                    events.push_back({n.name(), platform::Clock::monotonic(), n.object()});
                });
        }
    }
    ~NotificationSpy() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    size_t count(const std::string& name) const
    {
        return size_t(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.name == name; }));
    }
    std::vector<Event> events;
};

// The fake devices on the manual clock; the shared recorder records from the start of each test.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useManual();
        fake = &platform::AudioEngine::shared().installFakeDevice();
        folder = std::filesystem::temp_directory_path() / ("playback-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        recording().setStartImagePathProvider([] { return std::string("start.jpg"); });
        recording().startRecording();
    }
    void TearDown() override
    {
        recording().markRecordingStop();
        recording().stopRecording();
        loop().runPending();
        std::filesystem::remove_all(folder);
    }
    static AnimRecording& recording() { return AnimRecording::sharedRecording(); }
    static platform::RunLoop& loop() { return platform::RunLoop::main(); }
    // The samples the shared recorder holds from `start` on.
    static Samples recorded(int32_t start, size_t count)
    {
        Samples out(count);
        out.resize(size_t(recording().readAudioFromBuffer(out.data(), start, int32_t(count))));
        return out;
    }

    platform::FakeAudioDevice* fake = nullptr;
    std::filesystem::path folder;
};

} // namespace playback
