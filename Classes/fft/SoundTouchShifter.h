#pragma once

#include "Classes/fft/PitchShifter.h"

#include <memory>

// The real pitch shifter: a SoundTouch instance (float samples). The set-up calls that only SoundTouch
// knows (sample rate, channels, its tuning settings) are passed straight through.
class SoundTouchShifter final : public PitchShifter {
public:
    SoundTouchShifter();
    ~SoundTouchShifter() override;

    void setSampleRate(unsigned rate);
    void setChannels(unsigned channels);
    // A SoundTouch SETTING_... id and its value.
    bool setSetting(int settingId, int value);
    // The value of a SoundTouch SETTING_... as it stands.
    int setting(int settingId) const;

    void putSamples(const float* samples, unsigned count) override;
    unsigned receiveSamples(float* output, unsigned maxSamples) override;
    void clear() override;
    void flush() override;
    void setPitchSemiTones(float semiTones) override;
    void setTempoChange(float percent) override;
    void setRateChange(float percent) override;
    double effectiveRateTimesTempo() const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
};
