#pragma once

#include "Classes/fft/PitchShifter.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

// A predictable pitch shifter: hands its input back unchanged, holding the last `latency` samples until a
// flush, and logs every setting it receives. Its rate factors follow the settings, as the real one's do.
class FakeShifter : public PitchShifter {
public:
    explicit FakeShifter(unsigned latency = 0)
        : latency(latency)
    {
    }

    void putSamples(const float* samples, unsigned count) override
    {
        puts.push_back(count);
        held.insert(held.end(), samples, samples + count);
    }
    unsigned receiveSamples(float* output, unsigned maxSamples) override
    {
        size_t ready = flushed ? held.size() : (held.size() > latency ? held.size() - latency : 0);
        unsigned n = unsigned(std::min<size_t>(ready, maxSamples));
        if (mute)
            std::fill(output, output + n, 0.0f);
        else
            std::copy(held.begin(), held.begin() + n, output);
        held.erase(held.begin(), held.begin() + n);
        if (held.empty())
            flushed = false;
        return n;
    }
    void clear() override
    {
        log.push_back("clear");
        held.clear();
        flushed = false;
    }
    void flush() override
    {
        log.push_back("flush");
        flushed = true;
    }
    void setPitchSemiTones(float semiTones) override
    {
        pitch = semiTones;
        log.push_back("pitch " + std::to_string(semiTones));
    }
    void setTempoChange(float percent) override
    {
        tempo = percent;
        log.push_back("tempo " + std::to_string(int(percent)));
    }
    void setRateChange(float percent) override
    {
        rate = percent;
        log.push_back("rate " + std::to_string(int(percent)));
    }
    double effectiveRateTimesTempo() const override { return (1.0 + rate / 100.0) * (1.0 + tempo / 100.0); }

    unsigned latency;
    bool flushed = false;
    bool mute = false; // hands back silence of the same length
    std::deque<float> held;
    std::vector<unsigned> puts;
    std::vector<std::string> log;
    float pitch = 0, tempo = 0, rate = 0;
};
