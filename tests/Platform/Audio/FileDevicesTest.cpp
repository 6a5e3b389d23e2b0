#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioInputQueue.h"
#include "Platform/Audio/AudioOutputQueue.h"
#include "Platform/Audio/WavReader.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// The real-time file devices of --audio-in / --audio-out FILE.wav, on the real clock. The checks are on
// what was heard and written, never on how long it took.
class FileDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("file-devices-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        Options options;
        options.audioIn = std::string(TEST_SOURCE_DIR) + "/fixtures/ramp.wav";
        options.audioOut = (m_dir / "out.wav").string();
        Options::setCurrent(options);
    }
    void TearDown() override
    {
        // The output file is finished before its folder goes.
        AudioEngine::shared().reset();
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};

std::vector<int16_t> readAll(const std::string& path)
{
    std::unique_ptr<WavReader> reader;
    EXPECT_EQ(WavReader::open(path, reader), 0);
    if (!reader)
        return {};
    std::vector<int16_t> samples(reader->packetCount());
    uint32_t packets = uint32_t(samples.size()), bytes = packets * 2;
    reader->readPackets(0, packets, samples.data(), bytes);
    return samples;
}

TEST_F(FileDevicesTest, InputFileIsHeardInOrderAndOutputIsWritten)
{
    std::vector<int16_t> ramp = readAll(std::string(TEST_SOURCE_DIR) + "/fixtures/ramp.wav");
    std::mutex mutex;
    std::vector<int16_t> heard;
    std::atomic<int> buffers{0};
    auto onInput = [&](void*, AudioInputQueue* queue, AudioQueueBuffer* buffer, double, uint32_t packets) {
        {
            std::lock_guard lock(mutex);
            const auto* s = static_cast<const int16_t*>(buffer->audioData);
            heard.insert(heard.end(), s, s + packets);
        }
        ++buffers;
        queue->enqueueBuffer(buffer);
    };
    std::unique_ptr<AudioInputQueue> input;
    ASSERT_EQ(AudioInputQueue::newInput(AudioStreamDescription::deviceFormat(), onInput, nullptr, input), 0);
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* buffer = nullptr;
        ASSERT_EQ(input->allocateBuffer(2206, &buffer), 0);
        ASSERT_EQ(input->enqueueBuffer(buffer), 0);
    }
    ASSERT_EQ(input->start(), 0);

    // Meanwhile the speakers play a short sound.
    std::vector<int16_t> sound(1500, 1234);
    uint32_t running = 0;
    int reports = 0;
    std::unique_ptr<AudioOutputQueue> output;
    ASSERT_EQ(AudioOutputQueue::newOutput(
                  AudioStreamDescription::deviceFormat(),
                  [](void*, AudioOutputQueue* q, AudioQueueBuffer*) { q->stop(false); }, nullptr, output),
        0);
    output->addPropertyListener(
        AudioOutputQueue::Property::IsRunning,
        [&](void*, AudioOutputQueue* q, auto) {
            q->getIsRunning(running);
            ++reports;
        },
        nullptr);
    AudioQueueBuffer* buffer = nullptr;
    ASSERT_EQ(output->allocateBuffer(3000, &buffer), 0);
    std::memcpy(buffer->audioData, sound.data(), 3000);
    buffer->audioDataByteSize = 3000;
    ASSERT_EQ(output->enqueueBuffer(buffer), 0);
    ASSERT_EQ(output->start(), 0);

    auto& loop = RunLoop::main();
    ASSERT_TRUE(loop.runUntil([&] { return buffers >= 3 && reports >= 2; }, 20.0));
    input->stop(true);
    EXPECT_EQ(running, 0u);
    {
        std::lock_guard lock(mutex);
        ASSERT_GE(heard.size(), 3 * 1103u);
        EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), heard.begin()));
        EXPECT_TRUE(std::all_of(heard.begin() + 3000, heard.end(), [](int16_t s) { return s == 0; }));
    }
    input.reset();
    output.reset();
    AudioEngine::finish();

    std::vector<int16_t> written = readAll((m_dir / "out.wav").string());
    auto first = std::find(written.begin(), written.end(), int16_t(1234));
    ASSERT_NE(first, written.end());
    ASSERT_GE(written.end() - first, 1500);
    EXPECT_TRUE(std::all_of(first, first + 1500, [](int16_t s) { return s == 1234; }));
    EXPECT_EQ(std::count(written.begin(), written.end(), int16_t(1234)), 1500);
}

// A sound output file that cannot be made when the devices open (its folder went after the start was checked)
// leaves the run without its sound: the devices' end says so, on the real clock and on the virtual one alike.
TEST_F(FileDevicesTest, AnOutputFileThatCannotBeMadeIsNotWrittenWhole)
{
    for (bool virtualTime : {false, true}) {
        SCOPED_TRACE(virtualTime ? "virtual time" : "real time");
        for (const std::string& folder : {m_dir.string(), (m_dir / "gone").string()}) {
            SCOPED_TRACE(folder);
            Options options;
            options.virtualTime = virtualTime;
            options.audioIn = "none";
            options.audioOut = folder + "/out.wav";
            Options::setCurrent(options);
            std::error_code ec;
            std::filesystem::remove(options.audioOut, ec);
            AudioEngine::shared().reset();
            AudioEngine::start();
            const bool made = folder == m_dir.string();
            EXPECT_EQ(AudioEngine::finish(), made);
            EXPECT_EQ(std::filesystem::exists(options.audioOut), made);
        }
    }
}

// Under --virtual-time the sound output is as long as the run, to the sample: a quit after Q seconds leaves Q times
// 11025 samples (rounded), whether it falls on a tenth of a second (where the device's own tick may come just after
// it), between two, or at the start.
TEST_F(FileDevicesTest, AVirtualTimeRunWritesExactlyItsLength)
{
    const struct {
        double seconds;
        size_t samples;
    } runs[] = {{0, 0}, {0.05, 551}, {0.25, 2756}, {1, 11025}, {2, 22050}, {3, 33075}, {4, 44100}, {20, 220500},
        {30, 330750}};
    const std::string output = (m_dir / "virtual.wav").string();
    for (const auto& run : runs) {
        SCOPED_TRACE(run.seconds);
        // As the app starts: the clock at its start, the devices open, the quit due.
        Clock::useManual();
        Options options;
        options.virtualTime = true;
        options.audioIn = "none";
        options.audioOut = output;
        Options::setCurrent(options);
        AudioEngine::shared().reset();
        AudioEngine::start();
        int quit = 0;
        RunLoop::main().performAfter(&quit, "quit", run.seconds, [] { RunLoop::main().stop(); });
        RunLoop::main().run();
        EXPECT_TRUE(AudioEngine::finish());
        EXPECT_EQ(readAll(output).size(), run.samples);
    }
    Clock::useReal();
}

} // namespace
