/*
 * Exercises the output queue against a fake device that takes samples at 0.1 s ticks, 1102 and
 * 1103 alternately, and records what it plays. TestPlayer drives a queue as a player would: it
 * fills three buffers from its source before start and refills each buffer handed back to
 * onBuffer. It asks for a play-out stop when the source is exhausted and logs every IsRunning
 * change with the time and the queue's start time. Tests advance loop() and check when those
 * reports arrive, which samples reach fake->playedSamples(), stop, pause and resume, mixing with
 * volumes, disposal and error statuses.
 */
#include "AudioTestFixture.h"

#include "Platform/Audio/AudioCallFaults.h"
#include "Platform/Audio/AudioOutputQueue.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Plays a block of samples the way the app's players do: three buffers filled before the start and
// refilled from the callback; a play-out stop once the source is exhausted.
struct TestPlayer {
    std::vector<int16_t> source;
    // Index of the next source sample to copy, reset by start().
    size_t position = 0;
    // Frames per buffer; at 16-bit mono each buffer is allocated bufferFrames * 2 = 2000 bytes.
    uint32_t bufferFrames = 1000;
    std::unique_ptr<AudioOutputQueue> queue;
    std::vector<AudioQueueBuffer*> buffers;
    // One IsRunning change: the flag read in the listener, the clock time it was heard, and
    // queue->startTime() at that moment.
    struct Report {
        uint32_t running;
        double time;
        double startTime;
    };
    std::vector<Report> reports;
    // Thread of each onBuffer call; its size also counts the callbacks.
    std::vector<std::thread::id> callbackThreads;

    // Each buffer the queue has played comes back here and is refilled and re-enqueued, or instead
    // triggers the play-out stop.
    static void onBuffer(void* userData, AudioOutputQueue*, AudioQueueBuffer* buffer)
    {
        auto* self = static_cast<TestPlayer*>(userData);
        self->callbackThreads.push_back(std::this_thread::get_id());
        self->fill(buffer);
    }
    // Reads the flag with getIsRunning, since the notification carries only the property, so each
    // report shows the state at delivery time.
    static void onRunning(void* userData, AudioOutputQueue* queue, AudioOutputQueue::Property)
    {
        auto* self = static_cast<TestPlayer*>(userData);
        uint32_t running = 0;
        queue->getIsRunning(running);
        self->reports.push_back({running, Clock::monotonic(), queue->startTime()});
    }

    // Creates the queue, registers onRunning and allocates three 2000-byte buffers. Nothing is
    // enqueued until start().
    void create()
    {
        ASSERT_EQ(AudioOutputQueue::newOutput(AudioStreamDescription::deviceFormat(), onBuffer, this, queue), 0);
        ASSERT_EQ(queue->addPropertyListener(AudioOutputQueue::Property::IsRunning, onRunning, this), 0);
        for (int i = 0; i < 3; ++i) {
            AudioQueueBuffer* buffer = nullptr;
            ASSERT_EQ(queue->allocateBuffer(bufferFrames * 2, &buffer), 0);
            buffers.push_back(buffer);
        }
    }
    void fill(AudioQueueBuffer* buffer)
    {
        // n is the remaining source clamped to one buffer. A 2500-sample source fills 1000, 1000
        // and 500, and the fourth fill finds 0.
        size_t n = std::min<size_t>(bufferFrames, source.size() - position);
        // An exhausted source asks for a play-out stop and re-enqueues nothing, so queued sound
        // still plays before the stopped report. For short sources this happens inside start().
        if (n == 0) {
            queue->stop(false);
            return;
        }
        std::memcpy(buffer->audioData, source.data() + position, n * 2);
        // audioDataByteSize is the bytes written, 2 per sample, so a partial last buffer is
        // enqueued short; for example, 500 samples go in as 1000 bytes.
        buffer->audioDataByteSize = uint32_t(n * 2);
        position += n;
        EXPECT_EQ(queue->enqueueBuffer(buffer), 0);
    }
    // Rewinds and fills all three buffers before starting, so sound is queued when the first
    // device tick comes, and returns the status from start().
    OSStatus start()
    {
        position = 0;
        for (auto* b : buffers)
            fill(b);
        return queue->start();
    }
};

// Values run 1 to 1000 and repeat, never 0, so every played source sample can be told apart from
// the device's silence.
std::vector<int16_t> ramp(size_t n)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = int16_t(i % 1000 + 1);
    return v;
}

class AudioOutputQueueTest : public AudioTest {
protected:
    // Played samples with zeros removed, which recovers exactly what a ramp source played whatever
    // silence came between.
    std::vector<int16_t> nonSilent() const
    {
        std::vector<int16_t> out;
        for (int16_t s : fake->playedSamples())
            if (s != 0)
                out.push_back(s);
        return out;
    }
};

TEST_F(AudioOutputQueueTest, ReportsRunningWhenSoundStartsAndStoppedAfterTheLastSample)
{
    TestPlayer player;
    player.source = ramp(2500);
    player.create();
    loop().runFor(0.05);
    ASSERT_EQ(player.start(), 0);
    // runPending runs posted work without advancing to a tick.
    loop().runPending();
    EXPECT_TRUE(player.reports.empty()) << "running is told when the device takes the sound, not at start()";

    loop().runFor(0.1); // the device's tick at 0.1 s takes the first samples
    ASSERT_EQ(player.reports.size(), 1u);
    EXPECT_EQ(player.reports[0].running, 1u);
    EXPECT_NEAR(player.reports[0].time, 0.1, 1e-9);
    // startTime is the tick where sound began, 0.1 s, even though start() was called at 0.05 s.
    EXPECT_NEAR(player.reports[0].startTime, 0.1, 1e-9);

    // 2500 samples take ticks 0.1 to 0.3 (1102 + 1103 + 295); the stop is heard at the next tick.
    loop().runFor(0.2);
    // At 0.35 s the whole source has been taken, but the stop is not yet reported.
    EXPECT_EQ(player.reports.size(), 1u);
    loop().runFor(0.1);
    ASSERT_EQ(player.reports.size(), 2u);
    EXPECT_EQ(player.reports[1].running, 0u);
    // The tick at 0.4 s finds nothing left, and the stopped report carries that time.
    EXPECT_NEAR(player.reports[1].time, 0.4, 1e-9);

    const auto& played = fake->playedSamples();
    ASSERT_GE(played.size(), 2600u);
    EXPECT_TRUE(std::equal(player.source.begin(), player.source.end(), played.begin()));
    // The played output is the source sample for sample, followed only by zeros.
    EXPECT_TRUE(std::all_of(played.begin() + 2500, played.end(), [](int16_t s) { return s == 0; }));
    ASSERT_FALSE(player.callbackThreads.empty());
    // Output callbacks run on the thread that runs the loop, here the test thread, unlike input
    // callbacks.
    for (auto id : player.callbackThreads)
        EXPECT_EQ(id, std::this_thread::get_id());

    loop().runFor(1.0);
    EXPECT_EQ(player.reports.size(), 2u);
}

TEST_F(AudioOutputQueueTest, ShortSourceStopsBeforeStartAndStillPlaysOut)
{
    TestPlayer player;
    player.source = ramp(600); // the second fill already finds nothing and asks for the play-out stop
    player.create();
    ASSERT_EQ(player.start(), 0);
    loop().runFor(0.35);
    ASSERT_EQ(player.reports.size(), 2u);
    EXPECT_EQ(player.reports[0].running, 1u);
    EXPECT_EQ(player.reports[1].running, 0u);
    // 600 samples fit in the tick at 0.1 s, so the stop is reported at the next tick, 0.2 s, even
    // though it was asked for before start.
    EXPECT_NEAR(player.reports[1].time, 0.2, 1e-9);
    EXPECT_EQ(nonSilent(), player.source);
}

TEST_F(AudioOutputQueueTest, NothingEnqueuedReportsStoppedAtOnce)
{
    TestPlayer player;
    player.create(); // an empty source: every fill finds nothing
    ASSERT_EQ(player.start(), 0);
    loop().runPending();
    ASSERT_EQ(player.reports.size(), 1u);
    EXPECT_EQ(player.reports[0].running, 0u);
    // With nothing enqueued, the stop is reported at time 0 by the first runPending, and no
    // running report ever comes.
    EXPECT_NEAR(player.reports[0].time, 0.0, 1e-9);
    loop().runFor(0.5);
    EXPECT_EQ(player.reports.size(), 1u);
}

TEST_F(AudioOutputQueueTest, PlayOutStopAfterTheSoundRanOutReportsAtOnce)
{
    std::unique_ptr<AudioOutputQueue> queue;
    std::vector<uint32_t> reports;
    auto noop = [](void*, AudioOutputQueue*, AudioQueueBuffer*) {};
    ASSERT_EQ(AudioOutputQueue::newOutput(AudioStreamDescription::deviceFormat(), noop, nullptr, queue), 0);
    queue->addPropertyListener(
        AudioOutputQueue::Property::IsRunning,
        [&](void*, AudioOutputQueue* q, auto) {
            uint32_t running = 0;
            q->getIsRunning(running);
            reports.push_back(running);
        },
        nullptr);
    AudioQueueBuffer* buffer = nullptr;
    // 200 bytes are 100 frames, used up by the first tick. The noop callback does not refill, so
    // the queue is starved from then on.
    ASSERT_EQ(queue->allocateBuffer(200, &buffer), 0);
    buffer->audioDataByteSize = 200;
    ASSERT_EQ(queue->enqueueBuffer(buffer), 0);
    ASSERT_EQ(queue->start(), 0);
    loop().runFor(0.25); // heard at the first tick, silence since: still running, as a starved queue is
    EXPECT_EQ(reports, std::vector<uint32_t>{1});
    // With nothing left to play, the play-out stop is reported by runPending without waiting for a
    // tick.
    ASSERT_EQ(queue->stop(false), 0);
    loop().runPending();
    EXPECT_EQ(reports, (std::vector<uint32_t>{1, 0}));
}

TEST_F(AudioOutputQueueTest, ImmediateStopSilencesAtOnceAndDropsPendingCallbacks)
{
    TestPlayer player;
    player.source = ramp(20000);
    player.create();
    ASSERT_EQ(player.start(), 0);
    loop().runFor(0.15);
    ASSERT_EQ(player.reports.size(), 1u);
    size_t callbacks = player.callbackThreads.size();
    // stop(true) comes at 0.15 s, between ticks, and the stopped report carries that time rather
    // than the next tick's.
    ASSERT_EQ(player.queue->stop(true), 0);
    loop().runPending();
    ASSERT_EQ(player.reports.size(), 2u);
    EXPECT_EQ(player.reports[1].running, 0u);
    EXPECT_NEAR(player.reports[1].time, 0.15, 1e-9);
    loop().runFor(0.5);
    // No callback runs after the immediate stop, although buffers were still queued.
    EXPECT_EQ(player.callbackThreads.size(), callbacks);
    // Only the 1102 samples of the 0.1 s tick were heard.
    EXPECT_EQ(nonSilent().size(), 1102u);
    uint32_t running = 1;
    player.queue->getIsRunning(running);
    EXPECT_EQ(running, 0u);
}

TEST_F(AudioOutputQueueTest, ImmediateStopBeforeTheSoundStartsIsStillReported)
{
    TestPlayer player;
    player.source = ramp(5000);
    player.create();
    ASSERT_EQ(player.start(), 0);
    // Stopping before the first tick yields a single stopped report and no running report, and
    // nothing is heard.
    ASSERT_EQ(player.queue->stop(true), 0);
    loop().runFor(0.3);
    ASSERT_EQ(player.reports.size(), 1u);
    EXPECT_EQ(player.reports[0].running, 0u);
    EXPECT_TRUE(nonSilent().empty());
}

TEST_F(AudioOutputQueueTest, PauseKeepsRunningAndResumeContinuesAtThePausedSample)
{
    TestPlayer player;
    player.source = ramp(5000);
    player.create();
    ASSERT_EQ(player.start(), 0);
    loop().runFor(0.15); // one tick: 1102 samples heard
    ASSERT_EQ(player.queue->pause(), 0);
    loop().runFor(0.5); // five silent ticks
    uint32_t running = 0;
    player.queue->getIsRunning(running);
    // A paused queue still reports running and posts no IsRunning change.
    EXPECT_EQ(running, 1u);
    // start() resumes the paused queue without any refill, and sound continues from the tick at
    // 0.7 s.
    ASSERT_EQ(player.queue->start(), 0);
    loop().runFor(1.0);

    const auto& played = fake->playedSamples();
    ASSERT_GE(played.size(), 6 * 1103u + 3898u);
    EXPECT_TRUE(std::equal(player.source.begin(), player.source.begin() + 1102, played.begin()));
    // 6 * 11025 / 10 = 6615 = 3 * (1102 + 1103), so output from 1102 to 6614 must be silent.
    size_t gapEnd = size_t(6 * 11025 / 10); // frames played by the end of the sixth tick
    EXPECT_TRUE(std::all_of(played.begin() + 1102, played.begin() + gapEnd, [](int16_t s) { return s == 0; }));
    // The remaining 3898 samples follow from 6615 on, with none lost or repeated across the pause.
    EXPECT_TRUE(std::equal(player.source.begin() + 1102, player.source.end(), played.begin() + gapEnd));
    ASSERT_EQ(player.reports.size(), 2u); // running once, then stopped after the play-out
    EXPECT_EQ(player.reports[1].running, 0u);
}

TEST_F(AudioOutputQueueTest, QueuesMixWithTheirVolumes)
{
    TestPlayer a, b, loud;
    a.source.assign(3000, 1000);
    b.source.assign(3000, 2000);
    loud.source.assign(3000, 32000);
    a.create();
    b.create();
    loud.create();
    // b plays at half volume, 2000 * 0.5 = 1000, so with a at 1000 the first tick sums to 2000.
    ASSERT_EQ(b.queue->setVolume(0.5f), 0);
    ASSERT_EQ(a.start(), 0);
    ASSERT_EQ(b.start(), 0);
    loop().runFor(0.15);
    // loud joins for the tick at 0.2 s, where 1000 + 1000 + 32000 = 34000 exceeds the 16-bit range
    // and must come out as 32767.
    ASSERT_EQ(loud.start(), 0);
    loop().runFor(0.1);
    const auto& played = fake->playedSamples();
    // Two ticks give 1102 + 1103 samples.
    ASSERT_EQ(played.size(), 2205u);
    EXPECT_TRUE(std::all_of(played.begin(), played.begin() + 1102, [](int16_t s) { return s == 2000; }));
    // Clipped, never wrapped.
    EXPECT_TRUE(std::all_of(played.begin() + 1102, played.end(), [](int16_t s) { return s == 32767; }));
}

TEST_F(AudioOutputQueueTest, DisposingWithReportsPendingIsSafe)
{
    TestPlayer player;
    player.source = ramp(5000);
    player.create();
    ASSERT_EQ(player.start(), 0);
    loop().runFor(0.1);
    ASSERT_EQ(player.queue->stop(true), 0);
    // The tick at 0.1 s gave the running report. The stop report posted by stop(true) is never
    // delivered once the queue is disposed, so only the running report is recorded.
    player.queue.reset(); // the stop report is still posted
    loop().runFor(0.5);
    ASSERT_EQ(player.reports.size(), 1u);
    EXPECT_EQ(player.reports[0].running, 1u);
}

TEST_F(AudioOutputQueueTest, FailuresAreStatuses)
{
    std::unique_ptr<AudioOutputQueue> queue;
    auto noop = [](void*, AudioOutputQueue*, AudioQueueBuffer*) {};
    // Only the device format is accepted, so this 44100 Hz description is refused and the out
    // pointer stays null.
    EXPECT_EQ(AudioOutputQueue::newOutput(AudioStreamDescription::signedIntegerPCM(44100, 1, 16), noop, nullptr, queue),
        AudioError::kUnsupportedFormat);
    EXPECT_EQ(queue, nullptr);
    ASSERT_EQ(AudioOutputQueue::newOutput(AudioStreamDescription::deviceFormat(), noop, nullptr, queue), 0);
    AudioQueueBuffer* buffer = nullptr;
    EXPECT_EQ(queue->allocateBuffer(0, &buffer), AudioError::kParam);
    ASSERT_EQ(queue->allocateBuffer(100, &buffer), 0);
    // A freshly allocated buffer has audioDataByteSize 0 and is refused. The size must lie from 1
    // up to the 100-byte capacity.
    EXPECT_EQ(queue->enqueueBuffer(buffer), AudioError::kParam) << "an empty buffer";
    buffer->audioDataByteSize = 101;
    EXPECT_EQ(queue->enqueueBuffer(buffer), AudioError::kParam) << "more than it holds";
    buffer->audioDataByteSize = 100;
    EXPECT_EQ(queue->enqueueBuffer(buffer), 0);
    EXPECT_EQ(queue->enqueueBuffer(buffer), AudioError::kBufferEnqueued);
    AudioQueueBuffer foreign;
    foreign.audioDataByteSize = 2;
    // A buffer not allocated by this queue is refused even with a valid size.
    EXPECT_EQ(queue->enqueueBuffer(&foreign), AudioError::kParam);
    // Volume is clamped to the range 0 to 1, and setting an out-of-range value still returns 0.
    EXPECT_EQ(queue->setVolume(3.0f), 0);
    EXPECT_EQ(queue->volume(), 1.0f);
    EXPECT_EQ(queue->setVolume(-1.0f), 0);
    EXPECT_EQ(queue->volume(), 0.0f);
}

} // namespace

namespace {

TEST_F(AudioOutputQueueTest, InjectedStartFailureChangesNothing)
{
    TestPlayer player;
    player.source = ramp(3000);
    player.create();
    AudioCallFaults::set(AudioCallFaults::Call::OutputStart, AudioError::kNoDevice);
    // player.start() fills all three buffers before queue->start fails with the injected status,
    // and nothing is reported or heard.
    EXPECT_EQ(player.start(), AudioError::kNoDevice);
    loop().runFor(0.5);
    EXPECT_TRUE(player.reports.empty());
    EXPECT_TRUE(nonSilent().empty());
    AudioCallFaults::set(AudioCallFaults::Call::OutputStart, 0);
    // Calling queue->start directly, not player.start, plays the buffers filled before the
    // failure, so all 3000 source samples are heard.
    EXPECT_EQ(player.queue->start(), 0); // the buffers filled before are still there
    loop().runFor(0.5);
    EXPECT_EQ(nonSilent(), player.source);
}

} // namespace
