#pragma once

// A full-length performance made of the real bundle: 45 s of the tablet's frame animations with the sounds
// that played, a spoken question and the character's reply in the changed voice. The video writer's
// heaviest input, shared by its test and its benchmark. Needs the manual clock.

#include "Classes/Sharing/AnimRecording.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Audio/WavReader.h"
#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace longperformance {

inline std::vector<std::string> framesOf(const std::string& folder)
{
    std::vector<std::string> frames;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".jpg")
            frames.push_back(entry.path().string());
    std::sort(frames.begin(), frames.end());
    return frames;
}

inline std::vector<int16_t> soundOf(const std::string& path)
{
    std::unique_ptr<platform::WavReader> reader;
    std::vector<int16_t> samples;
    if (platform::WavReader::open(path, reader) != 0
        || reader->format() != platform::AudioStreamDescription::deviceFormat())
        return samples;
    samples.resize(size_t(reader->packetCount()));
    uint32_t packets = uint32_t(samples.size());
    uint32_t bytes = packets * 2;
    if (reader->readPackets(0, packets, samples.data(), bytes) != 0)
        samples.clear();
    samples.resize(packets);
    return samples;
}

// A second and a half of speech into the voice processor, which then holds the reply.
inline void speak(SoundProcessing& processor)
{
    std::vector<int16_t> quiet(1103, 0);
    std::vector<int16_t> loud(1103);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = int16_t(9000 * std::sin(double(i) * 2 * M_PI * 180 / 11025) * double(1 + (i / 200) % 3) / 3);
    processor.Add16BitData(quiet.data(), 1103);
    for (int b = 0; b < 15; ++b)
        processor.Add16BitData(loud.data(), 1103);
    for (int i = 0; i < 200 && !processor.IsSpeechEnded(); ++i)
        processor.Add16BitData(quiet.data(), 1103);
    processor.FlushProcessingBuffer();
}

// Records the performance into `recording` and stops it; answers the sample where the reply begins.
// `resources` is the bundle folder.
inline int32_t record(AnimRecording& recording, const std::string& resources)
{
    const std::string frames = resources + "/AnimationsTavIpad/";
    const std::string sounds = resources + "/SoundsTav/";
    // One animation after the other, at 10 frames a second, each with its sound handed over as it plays.
    auto play = [&](const std::string& folder, const std::string& sound) {
        std::vector<std::string> images = framesOf(frames + folder);
        std::vector<int16_t> samples = sound.empty() ? std::vector<int16_t>() : soundOf(sounds + sound);
        if (!samples.empty())
            recording.clearAudioBufferFromRecordingTime(false);
        size_t played = 0;
        for (const std::string& image : images) {
            recording.addImage(image);
            size_t count = std::min<size_t>(1103, samples.size() - played);
            if (count > 0)
                recording.addAudio(samples.data() + played, int32_t(count));
            played += count;
            platform::Clock::advance(0.1);
        }
    };

    recording.startRecording();
    const std::pair<const char*, const char*> before[] = {{"default", ""}, {"blink", ""}, {"poke_belly", "burp01.wav"},
        {"default", ""}, {"poke_head1", "burp03.wav"}, {"blink", ""}, {"default", ""}};
    while (recording.recordingTime() < 12.0)
        for (auto [folder, sound] : before)
            play(folder, sound);

    // The user speaks (listening is cut out of the clock), then the reply goes in where listening began.
    recording.markListeningStart();
    platform::Clock::advance(2.5);
    recording.markListeningStop();
    SoundProcessing processor(165375, 2048);
    speak(processor);
    int32_t written = recording.addAudioFromSoundProcessingBufferToSoundStartMark(&processor);
    std::vector<std::string> talk = framesOf(frames + "talk");
    for (int32_t i = 0; i * 1102.5 < written; ++i) {
        recording.addImage(talk[size_t(i) % talk.size()]);
        recording.seekRecordingOneFrameForward();
    }
    recording.clearAudioBufferFromRecordingTime(false);

    const std::pair<const char*, const char*> after[] = {{"swipe_left", "burp04.wav"}, {"default", ""},
        {"tickling", "burp06.wav"}, {"blink", ""}, {"poke_left_arm", "burp08.wav"}, {"default", ""}};
    while (recording.recordingTime() < 45.0)
        for (auto [folder, sound] : after)
            if (recording.recordingTime() < 45.0)
                play(folder, sound);
    recording.stopRecording();
    return recording.startListeningAudioFrame();
}

} // namespace longperformance
