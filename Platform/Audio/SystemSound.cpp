#include "Platform/Audio/SystemSound.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioOutputQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

#include <memory>
#include <vector>

namespace platform {

namespace {

// Each playing sound owns its queue until the queue reports that it stopped.
struct PlayingSound {
    std::unique_ptr<AudioOutputQueue> queue;
};

std::vector<std::unique_ptr<PlayingSound>>& playing()
{
    static std::vector<std::unique_ptr<PlayingSound>> sounds;
    return sounds;
}

void finished(PlayingSound* sound)
{
    // Disposed on a later turn: the queue is still inside its own listener call here.
    RunLoop::main().post([sound] { std::erase_if(playing(), [sound](const auto& s) { return s.get() == sound; }); });
}

} // namespace

bool SystemSound::play(const std::string& path)
{
    std::unique_ptr<AudioFile> file;
    if (OSStatus status = AudioFile::openForReading(path, file); status != 0) {
        log("SystemSound: cannot open %s (status %s)", path.c_str(), statusText(status).c_str());
        return false;
    }
    uint64_t packets = 0;
    file->getPacketCount(packets);
    if (packets == 0)
        return false;
    AudioStreamDescription format;
    file->getDataFormat(format);

    auto sound = std::make_unique<PlayingSound>();
    PlayingSound* raw = sound.get();
    if (OSStatus status = AudioOutputQueue::newOutput(
            format, [](void*, AudioOutputQueue*, AudioQueueBuffer*) {}, raw, sound->queue);
        status != 0) {
        log("SystemSound: no playback queue for %s (status %s)", path.c_str(), statusText(status).c_str());
        return false;
    }
    uint32_t bytes = static_cast<uint32_t>(packets * format.bytesPerPacket);
    AudioQueueBuffer* buffer = nullptr;
    if (sound->queue->allocateBuffer(bytes, &buffer) != 0)
        return false;
    uint32_t numPackets = static_cast<uint32_t>(packets);
    uint32_t numBytes = bytes;
    if (file->readPackets(0, numPackets, buffer->audioData, numBytes) != 0 || numPackets == 0)
        return false;
    buffer->audioDataByteSize = numBytes;
    sound->queue->addPropertyListener(
        AudioOutputQueue::Property::IsRunning,
        [](void* userData, AudioOutputQueue* queue, AudioOutputQueue::Property) {
            uint32_t running = 1;
            queue->getIsRunning(running);
            if (!running)
                finished(static_cast<PlayingSound*>(userData));
        },
        raw);
    if (sound->queue->enqueueBuffer(buffer) != 0 || sound->queue->start() != 0 || sound->queue->stop(false) != 0) {
        log("SystemSound: cannot start %s", path.c_str());
        return false;
    }
    playing().push_back(std::move(sound));
    return true;
}

size_t SystemSound::activeCount() { return playing().size(); }

} // namespace platform
