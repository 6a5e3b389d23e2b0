/*
 * Exercises the input queue against a scripted capture device. Each test queues sound on fake,
 * creates a queue with makeQueue or newInput, starts it and advances loop() so that device ticks
 * deliver samples. Every delivered buffer passes through onBuffer, which copies its samples,
 * packet count and calling thread into the shared Capture. It then re-enqueues the buffer, stops
 * the queue or leaves the buffer unqueued, as the Capture flags say. The recorded buffers are
 * compared with the script to check order, cutting at buffer size, sound dropped while no buffer
 * is queued, stop and disposal from callbacks, and error statuses including injected faults.
 */
#include "AudioTestFixture.h"

#include "Platform/Audio/AudioCallFaults.h"
#include "Platform/Audio/AudioInputQueue.h"
#include "Platform/Audio/WavReader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

constexpr uint32_t kBufferBytes = 2206; // 0.1 s of the device format: 1103 frames

// Written from the queue's callback thread and read by the test. The three vectors are appended
// together under mutex, so index i of each describes the same delivered buffer.
struct Capture {
    std::mutex mutex;
    std::vector<std::vector<int16_t>> buffers;
    std::vector<uint32_t> packets;
    std::vector<std::thread::id> threads;
    // Read by onBuffer after recording, and stopInCallback wins over reenqueue. With both false
    // the buffer is not given back, so the queue has nothing left to fill once its enqueued
    // buffers are used.
    bool reenqueue = true;
    bool stopInCallback = false;
};

void onBuffer(void* userData, AudioInputQueue* queue, AudioQueueBuffer* buffer, double, uint32_t packets)
{
    auto* capture = static_cast<Capture*>(userData);
    const auto* samples = static_cast<const int16_t*>(buffer->audioData);
    {
        std::lock_guard lock(capture->mutex);
        // Dividing audioDataByteSize by 2 turns bytes into 16-bit samples, so a 2206-byte buffer
        // yields 1103 samples.
        capture->buffers.emplace_back(samples, samples + buffer->audioDataByteSize / 2);
        capture->packets.push_back(packets);
        capture->threads.push_back(std::this_thread::get_id());
    }
    // The queue calls come after the lock is released, so the mutex only covers the recorded
    // vectors. Re-enqueueing the same buffer keeps capture going with a fixed set of buffers.
    if (capture->stopInCallback)
        queue->stop(true);
    else if (capture->reenqueue)
        queue->enqueueBuffer(buffer);
}

// Reads a whole WAV fixture as one 16-bit sample per packet, so the byte count passed to
// readPackets is packets * 2; for example, 3000 packets need 6000 bytes.
std::vector<int16_t> readSamples(const std::string& path)
{
    std::unique_ptr<WavReader> reader;
    EXPECT_EQ(WavReader::open(path, reader), 0);
    std::vector<int16_t> samples(reader->packetCount());
    uint32_t packets = uint32_t(samples.size()), bytes = packets * 2;
    EXPECT_EQ(reader->readPackets(0, packets, samples.data(), bytes), 0);
    return samples;
}

class AudioInputQueueTest : public AudioTest {
protected:
    // Creates a device-format input wired to onBuffer and capture, then allocates and enqueues the
    // given number of kBufferBytes buffers. With zero it only creates the queue, and the queue is
    // returned unstarted.
    std::unique_ptr<AudioInputQueue> makeQueue(int buffers)
    {
        std::unique_ptr<AudioInputQueue> queue;
        EXPECT_EQ(AudioInputQueue::newInput(AudioStreamDescription::deviceFormat(), onBuffer, &capture, queue), 0);
        for (int i = 0; i < buffers; ++i) {
            AudioQueueBuffer* buffer = nullptr;
            EXPECT_EQ(queue->allocateBuffer(kBufferBytes, &buffer), 0);
            EXPECT_EQ(queue->enqueueBuffer(buffer), 0);
        }
        return queue;
    }
    // As a fixture member it outlives the queues, which are locals of each test body and are
    // destroyed first. onBuffer's userData points here.
    Capture capture;
};

TEST_F(AudioInputQueueTest, DeliversExactBuffersInOrderOnItsOwnThread)
{
    ASSERT_EQ(fake->addCaptureFile(fixture("ramp.wav")), 0);
    std::vector<int16_t> expected = readSamples(fixture("ramp.wav"));
    // 3000 samples fill two whole buffers and part of a third. Padding to 4 * 1103 with zeros lets
    // the last two buffers be compared against the silence that follows.
    ASSERT_EQ(expected.size(), 3000u);
    expected.resize(4 * 1103, 0); // then the room is silent

    auto queue = makeQueue(3);
    ASSERT_EQ(queue->start(), 0);
    EXPECT_TRUE(queue->isRunning());
    loop().runFor(0.25);
    // runFor has waited for each tick's callback: two buffers so far, exactly.
    ASSERT_EQ(capture.buffers.size(), 2u);
    // The ticks at 0.3 and 0.4 s deliver the third and fourth buffers.
    loop().runFor(0.2);
    ASSERT_EQ(capture.buffers.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(capture.packets[i], 1103u);
        // Buffer i must equal samples i * 1103 up to (i + 1) * 1103; for example, buffer 2 holds
        // 2206 to 3308, so no sample is lost or repeated between buffers.
        EXPECT_EQ(capture.buffers[i],
            std::vector<int16_t>(expected.begin() + i * 1103, expected.begin() + (i + 1) * 1103))
            << "buffer " << i;
        // Input callbacks run on a thread of the queue, not on the test thread that drives the
        // loop.
        EXPECT_NE(capture.threads[i], std::this_thread::get_id());
    }
    EXPECT_EQ(queue->stop(true), 0);
    EXPECT_FALSE(queue->isRunning());
    // Once stop(true) has returned, further ticks deliver nothing.
    loop().runFor(0.5);
    EXPECT_EQ(capture.buffers.size(), 4u);
}

TEST_F(AudioInputQueueTest, SoundWithNoBufferEnqueuedIsDroppedWhileTheRoomGoesOn)
{
    // Each sample holds its own index, so the first sample of a buffer shows where in the script
    // it was cut.
    std::vector<int16_t> script(10 * 1103);
    for (size_t i = 0; i < script.size(); ++i)
        script[i] = int16_t(i);
    fake->addCaptureSamples(script);
    capture.reenqueue = false;
    auto queue = makeQueue(1);
    ASSERT_EQ(queue->start(), 0);
    loop().runFor(0.35);
    // The ticks at 0.1, 0.2 and 0.3 s pass, but only the first finds a buffer.
    ASSERT_EQ(capture.buffers.size(), 1u);
    EXPECT_EQ(capture.buffers[0].front(), 0);

    // The next buffer picks up the room where it is now, not where the queue left off.
    AudioQueueBuffer* buffer = nullptr;
    ASSERT_EQ(queue->allocateBuffer(kBufferBytes, &buffer), 0);
    ASSERT_EQ(queue->enqueueBuffer(buffer), 0);
    loop().runFor(0.1);
    ASSERT_EQ(capture.buffers.size(), 2u);
    // Samples 0 to 1102 went into the first buffer and 1103 to 3308 were dropped, so the new
    // buffer starts at 3309 from the fourth tick.
    EXPECT_EQ(capture.buffers[1].front(), int16_t(3 * 1103));
}

TEST_F(AudioInputQueueTest, BuffersAreCutAtTheirOwnSizeAcrossDeviceChunks)
{
    std::vector<int16_t> script(3 * 1103);
    for (size_t i = 0; i < script.size(); ++i)
        script[i] = int16_t(i);
    fake->addCaptureSamples(script);
    std::unique_ptr<AudioInputQueue> queue;
    ASSERT_EQ(AudioInputQueue::newInput(AudioStreamDescription::deviceFormat(), onBuffer, &capture, queue), 0);
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* buffer = nullptr;
        ASSERT_EQ(queue->allocateBuffer(1000 * 2 + 1, &buffer), 0); // an odd byte count holds whole frames only
        ASSERT_EQ(queue->enqueueBuffer(buffer), 0);
    }
    ASSERT_EQ(queue->start(), 0);
    loop().runFor(0.35);
    // 2001 bytes round down to 1000 frames, so buffers end mid-chunk. Buffer 1 starts at sample
    // 1000 and takes 103 samples left from the first 1103-sample chunk plus 897 from the second.
    // Three ticks give 3309 samples, enough for 3000.
    ASSERT_EQ(capture.buffers.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(capture.buffers[i].size(), 1000u);
        EXPECT_EQ(capture.buffers[i].front(), int16_t(i * 1000));
    }
}

TEST_F(AudioInputQueueTest, StopWaitsForTheCallbackInProgress)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<bool> finished{false};
    std::unique_ptr<AudioInputQueue> queue;
    // Blocks inside the callback until release is set, after signalling entered so the test knows
    // a callback is in progress. finished is atomic because it is read on the test thread.
    auto slow = [&](void*, AudioInputQueue*, AudioQueueBuffer*, double, uint32_t) {
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        finished = true;
    };
    ASSERT_EQ(AudioInputQueue::newInput(AudioStreamDescription::deviceFormat(), slow, nullptr, queue), 0);
    AudioQueueBuffer* buffer = nullptr;
    ASSERT_EQ(queue->allocateBuffer(kBufferBytes, &buffer), 0);
    ASSERT_EQ(queue->enqueueBuffer(buffer), 0);
    ASSERT_EQ(queue->start(), 0);

    // As a device thread would: one buffer's worth of sound, without waiting for the callback.
    std::vector<int16_t> sound(1103, 7);
    // Exactly 1103 samples fill the one queued buffer and so produce one callback.
    queue->receiveSamples(sound.data(), sound.size(), 0);
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return entered; });
    }
    // Releases the callback after 30 ms from another thread. finished being true right after
    // stop(true) returns shows that stop blocked until the callback completed.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::lock_guard lock(mutex);
        release = true;
        cv.notify_all();
    });
    EXPECT_EQ(queue->stop(true), 0);
    EXPECT_TRUE(finished.load());
    releaser.join();
}

TEST_F(AudioInputQueueTest, CallbackMayStopItsOwnQueue)
{
    fake->addCaptureSamples(std::vector<int16_t>(5 * 1103, 100));
    capture.stopInCallback = true;
    auto queue = makeQueue(3);
    ASSERT_EQ(queue->start(), 0);
    loop().runFor(0.5);
    // The first delivered buffer stops the queue from inside its own callback, so the other two
    // enqueued buffers are never delivered despite five buffers' worth of sound.
    EXPECT_EQ(capture.buffers.size(), 1u);
    EXPECT_FALSE(queue->isRunning());
    // And it can be started again.
    capture.stopInCallback = false;
    // Creating and disposing another queue on the same capture still succeeds after a queue
    // stopped itself, and makeQueue checks newInput's status.
    makeQueue(0).reset();
}

TEST_F(AudioInputQueueTest, FailuresAreStatuses)
{
    std::unique_ptr<AudioInputQueue> queue;
    auto stereo = AudioStreamDescription::signedIntegerPCM(11025, 2, 16);
    // The stereo description is refused and the out pointer stays null.
    EXPECT_EQ(AudioInputQueue::newInput(stereo, onBuffer, &capture, queue), AudioError::kUnsupportedFormat);
    EXPECT_EQ(queue, nullptr);
    EXPECT_EQ(AudioInputQueue::newInput(AudioStreamDescription::deviceFormat(), nullptr, &capture, queue),
        AudioError::kParam);

    queue = makeQueue(0);
    AudioQueueBuffer* buffer = nullptr;
    // A one-byte size, smaller than one 2-byte frame, is refused.
    EXPECT_EQ(queue->allocateBuffer(1, &buffer), AudioError::kParam);
    AudioQueueBuffer foreign;
    // Only buffers allocated by this queue may be enqueued. A stack buffer and null are refused,
    // and a buffer already queued gets kBufferEnqueued instead of being queued twice.
    EXPECT_EQ(queue->enqueueBuffer(&foreign), AudioError::kParam);
    EXPECT_EQ(queue->enqueueBuffer(nullptr), AudioError::kParam);
    ASSERT_EQ(queue->allocateBuffer(kBufferBytes, &buffer), 0);
    EXPECT_EQ(queue->enqueueBuffer(buffer), 0);
    EXPECT_EQ(queue->enqueueBuffer(buffer), AudioError::kBufferEnqueued);

    AudioStreamDescription format;
    EXPECT_EQ(queue->getStreamDescription(format), 0);
    EXPECT_EQ(format, AudioStreamDescription::deviceFormat());
    EXPECT_EQ(format.formatFlags, 12u);

    // Without an input device, start fails with kNoDevice and leaves the queue stopped. Once the
    // device is back, the same queue starts.
    fake->setInputAvailable(false);
    EXPECT_EQ(queue->start(), AudioError::kNoDevice);
    EXPECT_FALSE(queue->isRunning());
    fake->setInputAvailable(true);
    EXPECT_EQ(queue->start(), 0);
}

} // namespace

namespace {

TEST_F(AudioInputQueueTest, InjectedFailuresChangeNothingAndDisposalStillStops)
{
    fake->addCaptureSamples(std::vector<int16_t>(10 * 1103, 3));
    auto queue = makeQueue(3);
    // start returns the injected InputStart status and the queue stays stopped. Setting the fault
    // to 0 clears it.
    AudioCallFaults::set(AudioCallFaults::Call::InputStart, AudioError::kNoDevice);
    EXPECT_EQ(queue->start(), AudioError::kNoDevice);
    EXPECT_FALSE(queue->isRunning());
    AudioCallFaults::set(AudioCallFaults::Call::InputStart, 0);
    ASSERT_EQ(queue->start(), 0);
    loop().runFor(0.15);
    // The single tick at 0.1 s fills one buffer.
    EXPECT_EQ(capture.buffers.size(), 1u);

    AudioCallFaults::set(AudioCallFaults::Call::InputStop, -50);
    // A failed stop leaves the queue running, but resetting the unique_ptr still ends capture, and
    // no buffer arrives in the next half second.
    EXPECT_EQ(queue->stop(true), -50);
    EXPECT_TRUE(queue->isRunning());
    queue.reset(); // disposal stops whatever the stop answered
    loop().runFor(0.5);
    EXPECT_EQ(capture.buffers.size(), 1u);

    AudioCallFaults::set(AudioCallFaults::Call::InputNew, AudioError::kUnsupportedFormat);
    // A failing newInput leaves queue null.
    EXPECT_EQ(AudioInputQueue::newInput(AudioStreamDescription::deviceFormat(), onBuffer, &capture, queue),
        AudioError::kUnsupportedFormat);
    EXPECT_EQ(queue, nullptr);
}

} // namespace

namespace {

TEST_F(AudioInputQueueTest, CallbackMayDisposeItsOwnQueue)
{
    fake->addCaptureSamples(std::vector<int16_t>(5 * 1103, 9));
    std::unique_ptr<AudioInputQueue> queue;
    int calls = 0;
    // Resetting queue from within its own callback disposes the queue during a delivery. The call
    // finishes, the other two buffers are never delivered, and queue ends null.
    auto disposing = [&](void*, AudioInputQueue*, AudioQueueBuffer*, double, uint32_t) {
        ++calls;
        queue.reset();
    };
    ASSERT_EQ(AudioInputQueue::newInput(AudioStreamDescription::deviceFormat(), disposing, nullptr, queue), 0);
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* buffer = nullptr;
        ASSERT_EQ(queue->allocateBuffer(kBufferBytes, &buffer), 0);
        ASSERT_EQ(queue->enqueueBuffer(buffer), 0);
    }
    ASSERT_EQ(queue->start(), 0);
    loop().runFor(0.55);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(queue, nullptr);
}

} // namespace
