#pragma once
// The scene's sounds: spoken lines through espeak-ng, effects synthesised here; all written as
// 11025 Hz mono 16-bit WAV files.
#include <filesystem>
#include <string>
#include <vector>

struct SoundInfo {
    std::string name; // file name inside the sounds folder, with ".wav"
    double seconds = 0;
    double maxSeconds = 0; // the longest the animation lets it play; 0 = no limit
    bool ok = false;
};

std::vector<SoundInfo> generateSounds(const std::filesystem::path& folder);

// One sound's file ("<name>.wav"), byte for byte as generateSounds writes it; empty for a name that is none of them.
std::vector<char> soundFile(const std::string& name);
