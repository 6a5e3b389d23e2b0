#pragma once

// The pitch shifter as the voice processor uses it: mono float samples in, changed voice out.
// The processor owns one; tests put a predictable one in its place.
class PitchShifter {
public:
    virtual ~PitchShifter() = default;

    virtual void putSamples(const float* samples, unsigned count) = 0;
    // Moves up to `maxSamples` processed samples into `output`; answers how many.
    virtual unsigned receiveSamples(float* output, unsigned maxSamples) = 0;
    // Drops every sample held, input and output.
    virtual void clear() = 0;
    // Pushes the samples still held through to the output.
    virtual void flush() = 0;

    virtual void setPitchSemiTones(float semiTones) = 0;
    virtual void setTempoChange(float percent) = 0;
    virtual void setRateChange(float percent) = 0;

    // Output length over input length is 1 / this: the effective rate times the effective tempo.
    virtual double effectiveRateTimesTempo() const = 0;
};
