#include "Classes/fft/SoundTouchShifter.h"

#include <soundtouch/SoundTouch.h>

static_assert(sizeof(soundtouch::SAMPLETYPE) == sizeof(float), "SoundTouch must be built for float samples");

// SoundTouch keeps its effective rate and tempo protected; the subclass only reads them.
class SoundTouchShifter::Engine : public soundtouch::SoundTouch {
public:
    double rateTimesTempo() const { return rate * tempo; }
};

SoundTouchShifter::SoundTouchShifter()
    : m_engine(std::make_unique<Engine>())
{
}

SoundTouchShifter::~SoundTouchShifter() = default;

void SoundTouchShifter::setSampleRate(unsigned rate) { m_engine->setSampleRate(rate); }
void SoundTouchShifter::setChannels(unsigned channels) { m_engine->setChannels(channels); }
bool SoundTouchShifter::setSetting(int settingId, int value) { return m_engine->setSetting(settingId, value); }
int SoundTouchShifter::setting(int settingId) const { return m_engine->getSetting(settingId); }

void SoundTouchShifter::putSamples(const float* samples, unsigned count)
{
    if (count > 0)
        m_engine->putSamples(samples, count);
}

unsigned SoundTouchShifter::receiveSamples(float* output, unsigned maxSamples)
{
    return m_engine->receiveSamples(output, maxSamples);
}

void SoundTouchShifter::clear() { m_engine->clear(); }
void SoundTouchShifter::flush() { m_engine->flush(); }
void SoundTouchShifter::setPitchSemiTones(float semiTones) { m_engine->setPitchSemiTones(semiTones); }
void SoundTouchShifter::setTempoChange(float percent) { m_engine->setTempoChange(percent); }
void SoundTouchShifter::setRateChange(float percent) { m_engine->setRateChange(percent); }
double SoundTouchShifter::effectiveRateTimesTempo() const { return m_engine->rateTimesTempo(); }
