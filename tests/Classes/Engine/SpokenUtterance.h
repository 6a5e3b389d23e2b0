#pragma once

// A real spoken sentence for the voice tests: synthesised with espeak-ng, resampled by sox to the voice
// format, then placed in a stream of low room noise. Plus the measurements the tests make on it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace spoken {

constexpr int kRate = 11025;

struct Utterance {
    std::vector<int16_t> stream; // noise, the sentence, noise
    size_t voiceStart = 0; // first and one past the last sample of the sentence in `stream`
    size_t voiceEnd = 0;
};

// The audible span: where the level first and last passes `threshold`.
inline std::pair<size_t, size_t> audibleSpan(const std::vector<int16_t>& s, size_t from, size_t to, int threshold)
{
    size_t first = to, last = from;
    for (size_t i = from; i < to; ++i) {
        if (std::abs(int(s[i])) > threshold) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return {first, last};
}

// The loudest stretch of `s` from `from` on: its peak, and where the level first and last passes a
// twentieth of it (a reply after a sentence).
struct LoudStretch {
    int peak = 0;
    size_t first = 0, last = 0;
};
inline LoudStretch loudStretch(const std::vector<int16_t>& s, size_t from)
{
    LoudStretch loud;
    for (size_t i = from; i < s.size(); ++i)
        loud.peak = std::max(loud.peak, std::abs(int(s[i])));
    std::tie(loud.first, loud.last) = audibleSpan(s, from, s.size(), loud.peak / 20);
    return loud;
}

// Builds the stream, or answers an empty one when the tools fail (the reason goes to `error`).
inline Utterance make(const std::filesystem::path& folder, const std::string& text, int pitch, std::string& error,
    double gain = 0.4, double leadSeconds = 1.0, double tailSeconds = 2.0, double noiseLevel = 40.0)
{
    std::filesystem::create_directories(folder);
    std::filesystem::path wav = folder / "sentence.wav";
    std::filesystem::path raw = folder / "sentence.raw";
    // The text and pitch are the test's own constants; the paths are a folder the test made.
    std::string speak = "espeak-ng -p " + std::to_string(pitch) + " -w '" + wav.string() + "' '" + text + "'";
    std::string convert = "sox '" + wav.string() + "' -r 11025 -c 1 -b 16 -e signed-integer -t raw '" + raw.string()
        + "'";
    if (std::system((speak + " 2>/dev/null").c_str()) != 0 || std::system((convert + " 2>/dev/null").c_str()) != 0) {
        error = "espeak-ng or sox failed (scripts/install-deps installs them)";
        return {};
    }
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> sentence(bytes.size() / 2);
    std::copy_n(bytes.data(), sentence.size() * 2, reinterpret_cast<char*>(sentence.data()));
    if (sentence.empty()) {
        error = "no samples from espeak-ng";
        return {};
    }

    Utterance u;
    size_t lead = size_t(leadSeconds * kRate), tail = size_t(tailSeconds * kRate);
    u.stream.assign(lead + sentence.size() + tail, 0);
    int peak = 0;
    for (size_t i = 0; i < sentence.size(); ++i) {
        u.stream[lead + i] = int16_t(std::lround(sentence[i] * gain));
        peak = std::max(peak, std::abs(int(u.stream[lead + i])));
    }
    auto [first, last] = audibleSpan(u.stream, lead, lead + sentence.size(), peak / 20);
    u.voiceStart = first;
    u.voiceEnd = last;
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, noiseLevel);
    for (int16_t& s : u.stream)
        s = int16_t(std::clamp(double(s) + noise(random), -32768.0, 32767.0));
    return u;
}

// The median fundamental of the voiced 40 ms frames between `from` and `to`, in Hz (0 when none).
inline double medianPitch(const std::vector<int16_t>& s, size_t from, size_t to)
{
    const size_t frame = 441;
    const int minLag = kRate / 400, maxLag = kRate / 60;
    std::vector<double> pitches;
    for (size_t at = from; at + frame + size_t(maxLag) <= to; at += frame) {
        double energy = 0, peak = 0;
        for (size_t i = 0; i < frame; ++i) {
            energy += double(s[at + i]) * s[at + i];
            peak = std::max(peak, std::abs(double(s[at + i])));
        }
        if (peak < 3000)
            continue;
        std::vector<double> r(size_t(maxLag) + 2, 0.0);
        for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
            double sum = 0, e2 = 0;
            for (size_t i = 0; i < frame; ++i) {
                sum += double(s[at + i]) * s[at + i + size_t(lag)];
                e2 += double(s[at + i + size_t(lag)]) * s[at + i + size_t(lag)];
            }
            r[size_t(lag)] = sum / std::sqrt(energy * e2 + 1e-9);
        }
        int best = minLag;
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (r[size_t(lag)] > r[size_t(best)])
                best = lag;
        if (r[size_t(best)] < 0.6)
            continue;
        // Octave errors: prefer the shortest lag that is nearly as strong.
        for (int divisor = 3; divisor >= 2; --divisor) {
            int shorter = int(std::lround(double(best) / divisor));
            if (shorter >= minLag && r[size_t(shorter)] > 0.9 * r[size_t(best)]) {
                best = shorter;
                break;
            }
        }
        double a = r[size_t(best - 1)], b = r[size_t(best)], c = r[size_t(best + 1)];
        double denominator = a - 2 * b + c;
        double offset = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
        pitches.push_back(kRate / (best + std::clamp(offset, -0.5, 0.5)));
    }
    if (pitches.empty())
        return 0;
    std::nth_element(pitches.begin(), pitches.begin() + long(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

} // namespace spoken
