/*
 * Builds every sound effect and spoken line at 11025 Hz mono, writes each as a 16-bit WAV file,
 * and can also hand back one sound's file bytes on request. Effects are mixed from seeded noise
 * and tone generators passed through biquad filters, so the same recipe always gives the same
 * samples. Spoken lines come from espeak-ng, then are resampled and trimmed. Each Recipe pairs a
 * file name with a length limit and a maker; finished() limits, normalises and fades its result.
 * generateSounds() shares the recipe list among four threads, and each thread writes only its own
 * result slot.
 */
#include "Sounds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The spawned espeak-ng process gets this process's environment through posix_spawnp.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Every duration, filter frequency and written header uses this one rate, so the half-rate ceiling
// is 5512.5 Hz and the filters stop at 0.45 × rate = 4961.25 Hz.
constexpr int kRate = 11025;
constexpr double kPi = 3.14159265358979323846;
using Buf = std::vector<float>;

// ------------------------------------------------------------------------------------------- basics

// Every draw is a statement of its own (or the only draw in one): the order in which the arguments of a call or
// the operands of an operator are evaluated is each compiler's own, and the sounds must not depend on it.
struct Rng {
    // The xorshift state. Recipes copy it as a grain seed after their draws, so the seed comes
    // from the stream's current position.
    uint32_t s;
    // The +1 keeps seed 0 from a zero state, which xorshift would never leave.
    explicit Rng(uint32_t seed)
        : s(seed * 2654435761u + 1)
    {
    }
    float uni() // 0..1
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The top 24 bits of the state scaled by 2^-24, giving [0, 1) in steps of 1/16777216.
        return (s >> 8) / 16777216.0f;
    }
    // Maps uni() onto [-1, 1).
    float noise() { return uni() * 2 - 1; }
};

// Rounds to the nearest sample and turns a negative time into 0: 0.01 s gives 110.25 + 0.5, which
// truncates to 110 samples.
int samples(double seconds) { return std::max(0, int(seconds * kRate + 0.5)); }

// Adds src into dst from the sample nearest `at`, growing dst with silence as needed. An empty dst
// can therefore be the start of a layered sound.
void mix(Buf& dst, const Buf& src, double at, float gain = 1)
{
    // The start offset is rounded to a whole sample, so layers placed in seconds can land up to
    // half a sample from the exact time.
    size_t off = size_t(samples(at));
    if (dst.size() < off + src.size())
        dst.resize(off + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i)
        dst[off + i] += src[i] * gain;
}

// Scales the whole buffer so its largest magnitude becomes `peak`. A silent or empty buffer (peak
// at most 1e-6) is left as it is, which avoids dividing by zero.
void normalise(Buf& b, float peak = 0.85f)
{
    float m = 0;
    for (float v : b)
        m = std::max(m, std::fabs(v));
    if (m > 1e-6f)
        for (float& v : b)
            v *= peak / m;
}

// Scales the last n samples linearly down: the first of them by n/n = 1 and the last by 1/n. If
// the buffer is shorter than the fade, the fade covers all of it.
void fadeOut(Buf& b, double seconds)
{
    int n = std::min<int>(samples(seconds), int(b.size()));
    for (int i = 0; i < n; ++i)
        b[b.size() - n + i] *= float(n - i) / n;
}

// Cuts a sound to what its animation lets it play, ending softly.
void limit(Buf& b, double maxSeconds)
{
    // A limit of 0 or below means no cut. A cut sound gets an 80 ms fade so it does not end on a
    // click.
    if (maxSeconds > 0 && b.size() > size_t(samples(maxSeconds))) {
        b.resize(size_t(samples(maxSeconds)));
        fadeOut(b, 0.08);
    }
}

// Drops near-silence at both ends, keeping a few milliseconds of air.
void trim(Buf& b, float threshold = 0.02f)
{
    float m = 0;
    for (float v : b)
        m = std::max(m, std::fabs(v));
    // The threshold is relative to the buffer's own peak: 2% of it by default. On an all-zero
    // buffer t is 0 and no sample is below it, so nothing is dropped.
    float t = m * threshold;
    size_t first = 0, last = b.size();
    while (first < b.size() && std::fabs(b[first]) < t)
        ++first;
    while (last > first && std::fabs(b[last - 1]) < t)
        --last;
    // 10 ms of padding (110 samples) is put back at each end, clamped to the buffer's bounds.
    size_t pad = size_t(samples(0.01));
    first = first > pad ? first - pad : 0;
    last = std::min(b.size(), last + pad);
    b = Buf(b.begin() + long(first), b.begin() + long(last));
}

// A biquad (RBJ cookbook) for band and low/high passes.
class Biquad {
public:
    // Any kind other than LowPass or HighPass takes the band-pass branch (the default case).
    enum Kind { LowPass, HighPass, BandPass };
    Biquad(Kind k, double freq, double q) { set(k, freq, q); }
    void set(Kind k, double freq, double q)
    {
        // Frequencies are clamped to 20 Hz through 0.45 of the rate. A sweep that asks for more
        // holds at the top edge instead of producing unstable coefficients.
        freq = std::clamp(freq, 20.0, kRate * 0.45);
        double w = 2 * kPi * freq / kRate, c = std::cos(w), s = std::sin(w), a = s / (2 * q);
        double b0, b1, b2;
        switch (k) {
        case LowPass:
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
            break;
        case HighPass:
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
            break;
        default:
            // The band pass has its peak gain at 1 (b0 = alpha), so a higher q narrows the band
            // without raising its level.
            b0 = a, b1 = 0, b2 = -a;
            break;
        }
        double a0 = 1 + a;
        // All coefficients are divided by a0. set() changes only the coefficients, so the history
        // in x1_..y2_ carries over when a sweep retunes the filter mid-sound.
        b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = -2 * c / a0, a2_ = (1 - a) / a0;
    }
    float operator()(float x)
    {
        // Direct form I, kept in double so narrow low bands keep their precision while the output
        // is float.
        double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
        return float(y);
    }

private:
    // A default filter passes its input unchanged (b0 = 1) until set() is called.
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A tone whose frequency and amplitude follow functions of time; shape 0 sine, 1 saw, 2 square-ish.
Buf tone(double dur, const std::function<double(double)>& freq, const std::function<double(double)>& amp, int shape = 0)
{
    // The buffer is sized first. Frequency and amplitude functions are sampled at each sample's
    // time in seconds.
    Buf b(size_t(samples(dur)));
    double ph = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double f = freq(t);
        // A skipped sample stays 0 and the phase does not advance. For example, a 5.4× partial of
        // a 1260 Hz ding (6804 Hz) is simply silent.
        if (f > kRate * 0.45)
            continue; // above what the rate can carry: it would fold back as a false tone
        // The phase is kept in cycles and wrapped to [0, 1), so a frequency that changes over time
        // glides without jumps.
        ph += f / kRate;
        ph -= std::floor(ph);
        // Shape 1 rises from -1 to 1 over each cycle. Any shape other than 0 or 1 is a sine driven
        // into tanh, giving a rounded square.
        double v = shape == 0 ? std::sin(2 * kPi * ph)
            : shape == 1      ? 2 * ph - 1
                              : std::tanh(4 * std::sin(2 * kPi * ph));
        b[i] = float(v * amp(t));
    }
    return b;
}

// Filtered noise with an envelope; the band centre may move over time.
Buf noise(double dur, const std::function<double(double)>& amp, Biquad::Kind kind,
    const std::function<double(double)>& freq, double q, uint32_t seed)
{
    // The same seed always gives the same grain, whatever thread builds it.
    Buf b(size_t(samples(dur)));
    Rng r(seed);
    // The constructor calls freq(0) once before the loop, so a frequency function that draws from
    // a stream is called one extra time per buffer.
    Biquad f(kind, freq(0), q);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        // The filter is retuned every 32 samples (about 2.9 ms), not at every sample. That is fine
        // enough for the sweeps used here and costs fewer trigonometric calls.
        if (i % 32 == 0)
            f.set(kind, freq(t), q);
        b[i] = f(r.noise()) * float(amp(t));
    }
    return b;
}

// The rise is linear, so env reaches exactly 1 at t = attack, then falls by 1/e every `decay`
// seconds.
double env(double t, double attack, double decay) // quick rise, exponential fall
{
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

// A half-sine hump from 0 up to 1 at dur/2 and back to 0, and zero outside [0, dur].
double bell(double t, double dur) { return t < 0 || t > dur ? 0 : std::sin(kPi * t / dur); }

// ------------------------------------------------------------------------------------------- effects

Buf thump(double freq, double decay, uint32_t seed)
{
    // The body lasts five decays. Its pitch starts at 1.6 × freq and settles to freq within a few
    // tens of milliseconds, which gives the knock its drop.
    Buf b = tone(
        decay * 5, [freq](double t) { return freq * (1 + 0.6 * std::exp(-t * 40)); },
        [decay](double t) { return env(t, 0.003, decay); });
    // A 50 ms burst of low-passed noise at 0.8 gain adds the contact at the very start.
    mix(b,
        noise(
            0.05, [](double t) { return env(t, 0.001, 0.012); }, Biquad::LowPass, [](double) { return 900; }, 0.7,
            seed),
        0, 0.8f);
    return b;
}

// A short bright band of noise near 2600 Hz, with a small thump 4 ms later. The thump uses seed +
// 1 so it does not repeat the click's own noise.
Buf click(uint32_t seed)
{
    Buf b = noise(
        0.04, [](double t) { return env(t, 0.0005, 0.006); }, Biquad::BandPass, [](double) { return 2600; }, 1.2, seed);
    mix(b, thump(160, 0.03, seed + 1), 0.004, 0.5f);
    return b;
}

// Three inharmonic partials at 1, 2.76 and 5.4 × freq. Each partial k is 1/k as loud and decays k
// times faster. Each lasts four decays, and any partial above the rate's ceiling comes out silent.
Buf ding(double freq, double decay)
{
    Buf b;
    for (double k : {1.0, 2.76, 5.4})
        mix(b,
            tone(
                decay * 4, [freq, k](double) { return freq * k; },
                [decay, k](double t) { return env(t, 0.002, decay / k) / k; }),
            0);
    return b;
}

Buf ring()
{
    // An old bell telephone: a hammer between two bells, 20 strikes a second, in two bursts.
    Buf b(size_t(samples(2.1)), 0.0f);
    // Sixteen strikes 0.05 s apart make 0.75 s per burst. The 2.1 s buffer holds the second burst,
    // which starts at 1.2 s, with room for the last ding's 0.36 s tail.
    for (double start : {0.1, 1.2})
        for (int i = 0; i < 16; ++i)
            mix(b, ding(i % 2 ? 1180 : 1260, 0.09), start + i * 0.05, 0.8f);
    return b;
}

Buf whoosh(double dur, double f0, double f1, uint32_t seed)
{
    // The band centre moves linearly from f0 to f1 over the sound, inside a bell-shaped swell.
    // Centres above 4961 Hz hold at that edge.
    return noise(
        dur, [dur](double t) { return bell(t, dur); }, Biquad::BandPass,
        [=](double t) { return f0 + (f1 - f0) * t / dur; }, 1.4, seed);
}

Buf slap(uint32_t seed)
{
    // A high-passed crack with a low thump under it. Both share the seed, but one is noise and the
    // other a tone.
    Buf b = noise(
        0.08, [](double t) { return env(t, 0.001, 0.018); }, Biquad::HighPass, [](double) { return 1200; }, 0.7, seed);
    mix(b, thump(140, 0.04, seed), 0, 0.7f);
    return b;
}

Buf boing(double freq, double dur)
{
    // A soft square wave whose pitch wobbles 14 times a second by up to ±25%. The wobble dies away
    // at exp(-3t).
    return tone(
        dur, [freq](double t) { return freq * (1 + 0.25 * std::sin(2 * kPi * 14 * t) * std::exp(-t * 3)); },
        [dur](double t) { return env(t, 0.005, dur / 3.5); }, 2);
}

Buf slide(double f0, double f1, double dur)
{
    // The pitch glides exponentially from f0 to f1, so each equal slice of time covers the same
    // musical interval. The amplitude is a half-sine swell plus a flat 0.3 that comes in over 20
    // ms.
    return tone(
        dur, [=](double t) { return f0 * std::pow(f1 / f0, t / dur); },
        [dur](double t) { return 0.5 * bell(t, dur) + 0.3 * std::min(1.0, t * 50) * (t < dur ? 1 : 0); });
}

Buf squeak(double f0, double f1, double dur, uint32_t seed)
{
    // A square-ish tone with a linear pitch sweep and a 3% flutter at 30 Hz. It is then low-passed
    // at 3 kHz to soften it.
    Buf b = tone(
        dur, [=](double t) { return (f0 + (f1 - f0) * t / dur) * (1 + 0.03 * std::sin(2 * kPi * 30 * t)); },
        [dur](double t) { return bell(t, dur); }, 2);
    Biquad lp(Biquad::LowPass, 3000, 0.7);
    for (float& v : b)
        v = lp(v);
    mix(b,
        noise(
            dur, [dur](double t) { return 0.15 * bell(t, dur); }, Biquad::BandPass, [](double) { return 2500; }, 2,
            seed),
        0);
    return b;
}

Buf rustle(double dur, double density, uint32_t seed)
{
    // Paper: bursts of bright crackle inside a soft hiss.
    Rng r(seed);
    Buf b = noise(
        dur, [dur](double t) { return 0.25 * bell(t, dur); }, Biquad::BandPass, [](double) { return 3000; }, 0.8, seed);
    // The gaps between crackles are 10 ms plus up to 60 ms / density, so a higher density packs
    // more crackles in. Grains stop 50 ms before the end.
    for (double t = 0.02; t < dur - 0.05; t += 0.01 + r.uni() * 0.06 / density) {
        double len = 0.01 + r.uni() * 0.04;
        double f = 1800 + r.uni() * 2500;
        float gain = float(0.5 + r.uni() * 0.8) * float(bell(t, dur) + 0.2);
        // The grain's seed is read after the three draws above. Each grain therefore gets its own
        // noise while the whole sound stays a function of the one seed.
        uint32_t grainSeed = r.s;
        mix(b,
            noise(
                len, [len](double x) { return env(x, 0.001, len / 3); }, Biquad::BandPass, [f](double) { return f; },
                1.5, grainSeed),
            t, gain);
    }
    return b;
}

Buf crash(uint32_t seed)
{
    Rng r(seed);
    Buf b = noise(
        0.5, [](double t) { return env(t, 0.002, 0.08); }, Biquad::HighPass, [](double) { return 1500; }, 0.7, seed);
    mix(b, thump(90, 0.08, seed), 0, 1.2f);
    for (int i = 0; i < 28; ++i) {
        float u = r.uni();
        float v = r.uni();
        // The product of two uniform draws leans toward 0, so most of the 28 glass shards fall
        // early in the 0.9 s window.
        double at = u * v * 0.9;
        double f = 2200 + r.uni() * 2800;
        mix(b,
            tone(
                0.25, [f](double) { return f; }, [](double t) { return env(t, 0.001, 0.04); }),
            at, 0.25f + 0.3f * r.uni());
    }
    return b;
}

Buf creak(double dur, uint32_t seed)
{
    Rng r(seed);
    // The frequency function draws from r at every sample, so the pitch jitters by ±20 Hz around a
    // slow 70 ± 25 Hz swing. r is captured by reference and is used only while tone runs here.
    Buf b = tone(
        dur, [&r](double t) { return 70 + 25 * std::sin(t * 9) + r.noise() * 20; },
        [dur](double t) { return 0.6 * bell(t, dur); }, 1);
    Biquad bp(Biquad::BandPass, 900, 2);
    for (float& v : b)
        v = bp(v) * 3;
    return b;
}

Buf snore(double inhale, double exhale, double flutter, double whistle, uint32_t seed)
{
    Buf b = noise(
        inhale,
        [=](double t) {
            // A rising ramp repeating `flutter` times a second, squared, so each flutter begins
            // soft and ends loud.
            double saw = std::fmod(t * flutter, 1.0);
            return bell(t, inhale) * (0.4 + 0.6 * saw * saw);
        },
        Biquad::BandPass, [](double t) { return 420 + 200 * t; }, 1.2, seed);
    // The exhale uses seed + 7, so its noise is not a copy of the inhale's.
    Buf out = noise(
        exhale, [=](double t) { return 0.35 * bell(t, exhale); }, Biquad::BandPass, [](double) { return 1200; }, 0.9,
        seed + 7);
    // A whistle of 0 or less means no whistle. Otherwise the whistle's pitch sinks by 15% of its
    // start per second of exhale.
    if (whistle > 0)
        mix(out,
            tone(
                exhale, [whistle](double t) { return whistle * (1 - 0.15 * t); },
                [exhale](double t) { return 0.18 * bell(t, exhale); }),
            0);
    // The exhale begins 0.15 s after the inhale ends.
    mix(b, out, inhale + 0.15);
    return b;
}

Buf gulp(double freq, uint32_t seed)
{
    // The pitch falls from 1.6 × freq toward 1.12 × freq at 0.16 s. A burst of gurgling noise then
    // joins at 0.08 s, with its centre climbing from 500 Hz, and a short falling pop follows at
    // 0.2 s.
    Buf b = tone(
        0.16, [freq](double t) { return freq * (1.6 - 3 * t); }, [](double t) { return bell(t, 0.16); });
    mix(b,
        noise(
            0.1, [](double t) { return 0.3 * bell(t, 0.1); }, Biquad::BandPass, [](double t) { return 500 + 2000 * t; },
            4, seed),
        0.08);
    mix(b,
        tone(
            0.05, [](double t) { return 900 - 4000 * t; }, [](double t) { return 0.4 * bell(t, 0.05); }),
        0.2);
    return b;
}

Buf crunch(double dur, uint32_t seed)
{
    Rng r(seed);
    Buf b;
    // Grains come every 4–24 ms, each weighted by the bite's bell-shaped swell.
    for (double t = 0; t < dur; t += 0.004 + r.uni() * 0.02) {
        float gain = float(bell(t, dur)) * (0.4f + r.uni());
        uint32_t grainSeed = r.s;
        // The grain's band centre draws from the same stream while the grain is made, after the gain and seed.
        Buf grain = noise(
            0.012, [](double x) { return env(x, 0.0005, 0.003); }, Biquad::BandPass,
            [&r](double) { return 900 + r.uni() * 2500; }, 1.0, grainSeed);
        mix(b, grain, t, gain);
    }
    return b;
}

Buf munch(int bites, uint32_t seed)
{
    Buf b;
    // Bites are 0.28 s apart. Each is a 0.14 s crunch and, 0.15 s in, a short low falling tone.
    // Each bite's crunch uses seed + i.
    for (int i = 0; i < bites; ++i) {
        mix(b, crunch(0.14, seed + i), i * 0.28);
        mix(b,
            tone(
                0.1, [](double t) { return 160 - 300 * t; }, [](double t) { return 0.4 * bell(t, 0.1); }),
            i * 0.28 + 0.15);
    }
    return b;
}

Buf burp(double f0, double dur, double rise, double rumble, uint32_t seed)
{
    // A rough low voice through an "uh" formant pair, with a wobbling pitch and a rumble.
    Rng r(seed);
    double drift = 0;
    Buf src = tone(
        dur,
        [&](double t) {
            // A random walk that pulls back slightly toward 0 at each sample. It is called once
            // per sample from tone, so the pitch wanders as the voice goes on.
            drift += (r.noise() * 0.02 - drift * 0.001);
            // `rise` bends the pitch linearly over the length (−0.3 ends 30% lower), and `rumble`
            // sets the rate of a 6% wobble.
            return f0 * (1 + rise * t / dur) * (1 + 0.06 * std::sin(2 * kPi * rumble * t) + drift);
        },
        [dur](double t) {
            // A 30 ms rise and a 150 ms release, times a 0.7–1.0 ripple.
            double a = std::min(1.0, t / 0.03) * (t > dur - 0.15 ? (dur - t) / 0.15 : 1);
            return a * (0.7 + 0.3 * std::sin(t * 23));
        },
        1);
    Biquad f1(Biquad::BandPass, 550, 3), f2(Biquad::BandPass, 1000, 4), lp(Biquad::LowPass, 1800, 0.7);
    Buf b(src.size());
    for (size_t i = 0; i < src.size(); ++i)
        b[i] = lp(f1(src[i]) * 2 + f2(src[i]) + src[i] * 0.15f);
    mix(b,
        noise(
            dur, [dur](double t) { return 0.08 * bell(t, dur); }, Biquad::BandPass, [](double) { return 700; }, 2,
            seed),
        0);
    return b;
}

// ------------------------------------------------------------------------------------------- speech

// Reads a 16-bit PCM WAV (any rate, mono or the first channel); empty on any problem.
Buf readWav(const fs::path& path, int& rate)
{
    std::ifstream f(path, std::ios::binary);
    // The whole file is read into memory. A missing or unreadable file gives an empty vector,
    // which the size check below rejects.
    std::vector<char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t o) {
        uint32_t v;
        std::memcpy(&v, &d[o], 4);
        return v;
    };
    auto u16 = [&](size_t o) {
        uint16_t v;
        std::memcpy(&v, &d[o], 2);
        return v;
    };
    // The file must begin with a RIFF header whose form type is WAVE.
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4))
        return {};
    int channels = 1, bits = 0;
    rate = 0;
    // The loop walks the chunks. A "fmt " chunk must come before "data", since data is only read
    // once 16-bit samples and a rate are known. Other chunks are skipped.
    for (size_t o = 12; o + 8 <= d.size();) {
        uint32_t len = u32(o + 4);
        size_t body = o + 8;
        // A chunk whose declared length runs past the end of the file is read only as far as the
        // file goes.
        size_t avail = std::min<size_t>(len, d.size() - body);
        if (!std::memcmp(&d[o], "fmt ", 4) && avail >= 16) {
            channels = std::max<int>(1, u16(body + 2));
            rate = int(u32(body + 4));
            bits = u16(body + 14);
        } else if (!std::memcmp(&d[o], "data", 4) && bits == 16 && rate > 0) {
            // Only the first channel is kept, taken by stepping over the other channels' samples
            // in each frame.
            Buf b(avail / (2 * size_t(channels)));
            for (size_t i = 0; i < b.size(); ++i)
                b[i] = int16_t(u16(body + i * 2 * size_t(channels))) / 32768.0f;
            return b;
        }
        // A chunk with an odd length is followed by one pad byte, which is skipped.
        o = body + len + (len & 1);
    }
    return {};
}

// Band-limited resampling; speed > 1 also raises the pitch (a smaller, livelier voice).
Buf resample(const Buf& in, int inRate, double speed)
{
    // `step` is how many input samples each output sample advances. For example, a 22050 Hz input
    // at speed 1.12 gives step 2.24, and the output is in.size() / 2.24 samples long.
    double step = double(inRate) / kRate * speed;
    // When stepping more than one input sample per output sample, the cutoff is lowered with the
    // step (0.45 / 2.24 ≈ 0.20 of the input rate in the example). This keeps frequencies above the
    // new half-rate from folding back.
    double cutoff = 0.45 / std::max(1.0, step); // of the input rate
    // A 48-tap windowed sinc, 24 taps on each side of the read position.
    const int half = 24;
    Buf out(size_t(in.size() / step));
    for (size_t n = 0; n < out.size(); ++n) {
        double pos = n * step;
        long c = long(pos);
        double acc = 0, norm = 0;
        // Each tap is a sinc at the cutoff shaped by a raised-cosine window. At x = 0 the sinc's
        // limit, 2 × cutoff, is used.
        for (long k = c - half + 1; k <= c + half; ++k) {
            double x = pos - double(k);
            double w = 0.5 + 0.5 * std::cos(kPi * x / half);
            double s = std::fabs(x) < 1e-9 ? 2 * cutoff : std::sin(2 * kPi * cutoff * x) / (kPi * x);
            double h = s * w;
            // The taps are summed into norm even where they fall outside the input, so output near
            // the ends tapers toward silence instead of jumping.
            norm += h;
            if (k >= 0 && k < long(in.size()))
                acc += in[size_t(k)] * h;
        }
        // Dividing by the sum of the taps keeps a steady level at the same gain after resampling.
        out[n] = float(norm != 0 ? acc / norm : 0);
    }
    return out;
}

// Counts the lines that espeak-ng could not produce. It is atomic because the worker threads speak
// at the same time.
std::atomic<int> speechFailures{0};

// Speaks a line with espeak-ng (run directly, no shell) and returns it at our rate. Text in [[ ]] is
// given as phonemes, for the sounds that have no spelling (psst, hmm).
Buf speak(const std::string& text, const std::string& tag, int pitch, int wordsPerMinute, double speed)
{
    // The temp file is named by process id and tag. The recipes use distinct tags, so threads
    // speaking at once never share a file.
    fs::path tmp = fs::temp_directory_path() / ("artgen-" + std::to_string(getpid()) + "-" + tag + ".wav");
    std::string p = std::to_string(pitch), s = std::to_string(wordsPerMinute), file = tmp.string();
    // The voice, pitch, speed and amplitude are passed as separate arguments. The text is one
    // argument, so its spaces and brackets reach espeak-ng unchanged.
    std::vector<std::string> args = {"espeak-ng", "-v", "en-us+m3", "-p", p, "-s", s, "-a", "160", "-w", file, text};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // espeak-ng's standard output is sent to /dev/null. Its errors still reach stderr.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc == 0)
        waitpid(pid, &status, 0);
    int rate = 0;
    // The WAV is read only if the spawn succeeded and the process exited normally with status 0.
    // Otherwise b stays empty and takes the fallback below.
    Buf b = (rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) ? readWav(tmp, rate) : Buf{};
    std::error_code ec;
    // The temp file is removed in every case. Errors are caught in ec and ignored.
    fs::remove(tmp, ec);
    if (b.empty()) {
        ++speechFailures;
        std::fprintf(stderr, "artgen: espeak-ng could not speak \"%s\"; using a murmur instead\n", text.c_str());
        // A voice-like murmur so the bundle stays complete.
        return burp(180, 0.2 + 0.06 * double(text.size()), 0.3, 5, uint32_t(text.size()));
    }
    // The speech is brought to this file's rate. A speed above 1 shortens it and raises its pitch,
    // then trim cuts the silence at its ends.
    b = resample(b, rate, speed);
    trim(b);
    return b;
}

// ------------------------------------------------------------------------------------------- writing

std::vector<char> wavBytes(const Buf& b)
{
    std::vector<int16_t> pcm(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        pcm[i] = int16_t(std::lround(std::clamp(b[i], -1.0f, 1.0f) * 32767));
    uint32_t dataBytes = uint32_t(pcm.size() * 2);
    std::vector<char> wav;
    auto put = [&](const void* p, size_t n) {
        wav.insert(wav.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n);
    };
    auto w32 = [&](uint32_t v) { put(&v, 4); };
    auto w16 = [&](uint16_t v) { put(&v, 2); };
    put("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 header bytes left plus the data.
    w32(36 + dataBytes);
    put("WAVEfmt ", 8);
    w32(16);
    w16(1); // PCM
    w16(1); // mono
    // The header's rate is the rate the samples were made at.
    w32(kRate); // sample rate
    w32(kRate * 2); // bytes per second
    w16(2); // block align
    w16(16); // bits
    put("data", 4);
    w32(dataBytes);
    put(pcm.data(), dataBytes);
    return wav;
}

bool writeWav(const fs::path& path, const std::vector<char>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    // The result is true only if the stream opened and the write went through.
    return bool(f);
}

struct Recipe {
    std::string name;
    // The limit is in seconds. finished() cuts the sound to it.
    double maxSeconds; // 0: no limit of its own
    std::function<Buf()> make;
};

// A recipe's sound as it is written: cut to its limit, at full level, ending softly.
Buf finished(const Recipe& recipe)
{
    // limit runs before normalise, so the peak is measured on the part that is kept. The 10 ms
    // fade comes last, so even an uncut sound ends at zero.
    Buf b = recipe.make();
    limit(b, recipe.maxSeconds);
    normalise(b);
    fadeOut(b, 0.01);
    return b;
}

// By default a voice at pitch 70 and 165 words per minute, sped up 12% (and so raised in pitch)
// after synthesis.
Buf spoken(const std::string& text, const std::string& tag, int pitch = 70, int wpm = 165, double speed = 1.12)
{
    return speak(text, tag, pitch, wpm, speed);
}

// ------------------------------------------------------------------------------------------- the lab

// A whistled tune of 16 beats: a sine with a little vibrato and breath, gliding between notes.
Buf whistleTune()
{
    // At 144 beats a minute one beat lasts about 0.417 s. The 16 beats plus the 0.05 s lead and
    // 0.1 s tail make about 6.82 s, inside the recipe's 7.0 s limit.
    const double beat = 60.0 / 144;
    const struct {
        int semitone; // from C6
        double beats;
    } notes[] = {{4, 1}, {7, 1}, {9, 1}, {7, 1}, {4, 1}, {2, 1}, {0, 2}, {2, 1}, {4, 1}, {7, 0.5}, {9, 0.5}, {7, 1},
        {4, 1}, {2, 0.5}, {0, 0.5}, {0, 2}};
    std::vector<double> start, freq, len;
    double t = 0.05;
    for (const auto& n : notes) {
        start.push_back(t);
        // Semitones count up from 1046.5 Hz, so semitone 4 gives 1046.5 × 2^(4/12) ≈ 1318.5 Hz.
        freq.push_back(1046.5 * std::pow(2.0, n.semitone / 12.0));
        len.push_back(n.beats * beat);
        t += n.beats * beat;
    }
    double total = t + 0.1;
    // Finds the note playing at time x by a linear scan. Times before the first note map to note 0
    // and times after the last map to the last note.
    auto noteAt = [&](double x) {
        size_t i = 0;
        while (i + 1 < start.size() && x >= start[i + 1])
            ++i;
        return i;
    };
    Buf b = tone(
        total,
        [&](double x) {
            size_t i = noteAt(x);
            double f = freq[i];
            // A quick glide up into each note from the one before.
            double since = x - start[i];
            if (i > 0 && since < 0.04)
                f = freq[i - 1] + (f - freq[i - 1]) * (since / 0.04);
            // A 1.2% vibrato at 5.5 Hz over the whole tune.
            return f * (1 + 0.012 * std::sin(2 * kPi * 5.5 * x));
        },
        [&](double x) {
            size_t i = noteAt(x);
            double since = x - start[i], left = start[i] + len[i] - x;
            // Outside the notes' span the tone is silent, so the lead-in and tail carry no sound.
            if (x < start[0] || x > start.back() + len.back())
                return 0.0;
            // Short breaths between repeated or detached notes; a soft swell within each note.
            double a = std::min(1.0, since / 0.025) * std::min(1.0, left / 0.05);
            return 0.6 * a * (0.85 + 0.15 * std::sin(kPi * std::min(1.0, since / len[i])));
        });
    // Breath noise at a constant 0.05 gain follows the current note's pitch through a narrow band
    // pass. It stops after the last note. Its seed is fixed at 101.
    mix(b,
        noise(
            total, [&](double x) { return x > start.back() + len.back() ? 0.0 : 0.05; }, Biquad::BandPass,
            [&](double x) { return freq[noteAt(x)]; }, 3, 101),
        0);
    return b;
}

// A test tube touching glass or the rack.
Buf glassTick(double freq, uint32_t seed)
{
    // A short ding with a click layered at half gain on its start.
    Buf b = ding(freq, 0.05);
    mix(b, click(seed), 0, 0.5f);
    return b;
}

// Liquid running into a flask: little bloops rising in pitch over a soft splash.
Buf glug(double dur, uint32_t seed)
{
    Rng r(seed);
    Buf b = noise(
        dur, [dur](double t) { return 0.25 * bell(t, dur); }, Biquad::BandPass,
        [dur](double t) { return 900 + 700 * t / dur; }, 1.2, seed);
    // Bloops come every 35–95 ms. Their base pitch climbs by up to 300 Hz over the pour, and each
    // one sweeps up to 1.6 × its start within its 50 ms.
    for (double t = 0.02; t < dur - 0.06; t += 0.035 + r.uni() * 0.06) {
        double f0 = 260 + r.uni() * 200 + 300 * t / dur;
        mix(b,
            tone(
                0.05, [f0](double x) { return f0 * (1 + 12 * x); }, [](double x) { return 0.5 * bell(x, 0.05); }),
            t);
    }
    return b;
}

// Bubbles fizzing up: a hiss with a rain of tiny pops.
Buf fizz(double dur, uint32_t seed)
{
    Rng r(seed);
    Buf b = noise(
        dur, [dur](double t) { return 0.18 * bell(t, dur); }, Biquad::HighPass, [](double) { return 3200; }, 0.7, seed);
    // Pops come every 6–31 ms. Each pop's gain is drawn before its pitch, in separate statements,
    // so the stream is read in a fixed order.
    for (double t = 0; t < dur; t += 0.006 + r.uni() * 0.025) {
        float gain = float(bell(t, dur)) * (0.3f + r.uni() * 0.5f);
        double f = 1500 + r.uni() * 2500;
        mix(b,
            tone(
                0.012, [f](double) { return f; }, [](double x) { return env(x, 0.0005, 0.003); }),
            t, gain);
    }
    return b;
}

Buf cough(uint32_t seed)
{
    Buf b;
    // Two coughs 0.22 s apart. Each is a noise burst near 900 Hz with a falling saw, and the
    // second uses seed + 1.
    for (int k = 0; k < 2; ++k) {
        mix(b,
            noise(
                0.16, [](double t) { return env(t, 0.006, 0.05); }, Biquad::BandPass, [](double) { return 900; }, 1.5,
                seed + k),
            k * 0.22);
        mix(b,
            tone(
                0.12, [](double t) { return 210 - 200 * t; }, [](double t) { return 0.5 * env(t, 0.004, 0.04); }, 1),
            k * 0.22);
    }
    return b;
}

// Fire: a low roar with crackles.
Buf roar(double dur, uint32_t seed)
{
    Rng r(seed);
    // A low-passed rumble that swells in over 80 ms and fades over the last 0.4 s. Its cutoff
    // wavers by ±120 Hz.
    Buf b = noise(
        dur, [dur](double t) { return 0.9 * std::min(1.0, t / 0.08) * std::min(1.0, (dur - t) / 0.4); },
        Biquad::LowPass, [](double t) { return 380 + 120 * std::sin(t * 7); }, 0.8, seed);
    for (double t = 0.05; t < dur - 0.1; t += 0.02 + r.uni() * 0.08)
        mix(b, click(seed + uint32_t(t * 1000)), t, 0.3f + r.uni() * 0.4f);
    return b;
}

// A rising shimmer of bell tones.
Buf chimes(int count, double step, double f0)
{
    Buf b;
    for (int i = 0; i < count; ++i)
        mix(b, ding(f0 * std::pow(2.0, (i % 5) * 2.5 / 12.0 + (i / 5)), 0.18), i * step, 0.45f);
    return b;
}

// A whistling rocket falling from f0 to f1.
Buf rocket(double dur, double f0, double f1, uint32_t seed)
{
    // A tone and a narrow noise band both glide linearly from f0 to f1 together, with the noise
    // one-half as loud.
    Buf b = tone(
        dur, [=](double t) { return f0 + (f1 - f0) * t / dur; }, [dur](double t) { return 0.25 * bell(t, dur); });
    mix(b,
        noise(
            dur, [dur](double t) { return 0.12 * bell(t, dur); }, Biquad::BandPass,
            [=](double t) { return f0 + (f1 - f0) * t / dur; }, 4, seed),
        0);
    return b;
}

std::vector<Recipe> labRecipes()
{
    // Each experiment lasts 3.0 s and is cut at its end; the pour lasts 2.5 s and a mix 2.4 s.
    return {
        {"whistle_tune", 7.0, [] { return whistleTune(); }},
        {"labPoke01", 0.7, [] { return spoken("hee hee!", "labpoke", 92, 210, 1.2); }},
        {"Pouring", 2.5,
            [] {
                // The tube ticks at 0 s, liquid runs from 1.0 s, and a second tick comes at 1.85
                // s. All of it fits within the 2.5 s limit.
                Buf b = glassTick(2900, 111);
                mix(b, glug(0.45, 112), 1.0);
                mix(b, glassTick(2500, 113), 1.85);
                return b;
            }},
        {"PouringMix", 2.4,
            [] {
                Buf b = glug(0.85, 121);
                mix(b, fizz(1.1, 122), 1.05);
                return b;
            }},
        {"labSmoke", 3.0,
            [] {
                Buf b = fizz(0.5, 131);
                mix(b,
                    noise(
                        1.6, [](double t) { return 0.7 * bell(t, 1.6); }, Biquad::LowPass,
                        [](double t) { return 300 + 900 * t; }, 0.7, 132),
                    0.35);
                mix(b, cough(133), 1.25);
                mix(b, cough(135), 1.75, 0.8f);
                return b;
            }},
        {"lime-gasoline", 3.0,
            [] {
                Buf b = fizz(0.35, 141);
                mix(b, thump(70, 0.12, 142), 0.45, 1.2f);
                mix(b, whoosh(0.35, 300, 1500, 143), 0.42);
                mix(b, roar(1.5, 144), 0.5);
                mix(b, spoken("Phew!", "phew", 70, 170), 2.2);
                return b;
            }},
        {"dragon", 3.0,
            [] {
                Buf b = fizz(0.6, 151);
                mix(b, chimes(8, 0.06, 1500), 0.55);
                mix(b, squeak(700, 1100, 0.3, 152), 1.15);
                mix(b, burp(260, 0.35, 0.6, 30, 153), 1.2, 0.6f);
                mix(b, whoosh(0.3, 600, 2400, 154), 1.7);
                // Five soft thumps 0.13 s apart close the effect, each with its own seed
                // (155–159).
                for (int i = 0; i < 5; ++i)
                    mix(b, thump(160, 0.03, 155 + i), 2.0 + i * 0.13, 0.5f);
                return b;
            }},
        {"labImplode", 3.0,
            [] {
                Buf b = slide(1800, 120, 0.9);
                mix(b, whoosh(0.9, 3000, 400, 161), 0.1);
                mix(b, click(162), 1.25, 1.2f);
                mix(b, boing(300, 0.6), 1.4, 0.8f);
                mix(b, chimes(4, 0.05, 2000), 1.75, 0.6f);
                return b;
            }},
        {"labSparks", 3.0,
            [] {
                Buf b = fizz(2.0, 171);
                mix(b, rocket(0.5, 2600, 1200, 172), 0.5);
                mix(b, rocket(0.6, 2900, 1000, 173), 1.1);
                mix(b, rocket(0.45, 2400, 1400, 174), 1.6);
                return b;
            }},
        {"labFlaskExplode", 3.0,
            [] {
                Buf b = fizz(0.45, 181);
                mix(b, thump(55, 0.25, 182), 0.45, 1.5f);
                mix(b,
                    noise(
                        0.9, [](double t) { return env(t, 0.003, 0.25); }, Biquad::LowPass, [](double) { return 1200; },
                        0.7, 183),
                    0.45);
                mix(b, crash(184), 0.5, 0.7f);
                mix(b, cough(185), 1.5, 0.8f);
                mix(b, chimes(6, 0.05, 1800), 1.95, 0.7f);
                return b;
            }},
    };
}

std::vector<Recipe> recipes()
{
    // Each spoken line uses its own tag. Layers use distinct fixed seeds, so each recipe always
    // comes out the same.
    std::vector<Recipe> r = {
        // Reading the newspaper and talking.
        {"newspaperPsst01", 1.2, [] { return spoken("[[ps:t]] [[S::]]", "psst", 60, 150); }},
        {"jadajada", 1.9, [] { return spoken("yada yada yada", "yada", 65, 140, 1.05); }},
        {"readingHoho", 0.7, [] { return spoken("ho ho", "hoho", 60, 260, 1.2); }},
        {"readingHmhmhm", 0.7, [] { return spoken("[[hm: hm: hm:]]", "hmhm", 55, 320, 1.25); }},
        {"readingHahoho", 1.5, [] { return spoken("ha ho ho ho", "hahoho", 70, 220); }},
        {"readingHehehe", 1.1, [] { return spoken("he he he he", "hehe", 75, 240); }},
        {"readingHmm", 1.2, [] { return spoken("[[h@m::]]", "hmm", 55, 140); }},
        // The phone.
        {"phoneRing01", 2.5, [] { return ring(); }},
        {"phoneAnswer", 1.5,
            [] {
                Buf b;
                mix(b, click(11), 0.55);
                mix(b, spoken("Hello?", "hello", 75, 170), 1.0);
                return b;
            }},
        {"phoneDrop02", 1.1,
            [] {
                Buf b;
                mix(b, thump(95, 0.06, 5), 0.42);
                mix(b, click(6), 0.42, 0.7f);
                mix(b, ding(1220, 0.12), 0.44, 0.25f);
                return b;
            }},
        {"yes01", 1.8, [] { return spoken("Yes, yes! Of course!", "yes", 75, 190); }},
        {"no01", 1.8, [] { return spoken("No, no, no, no way!", "no", 60, 190); }},
        {"sillyface01", 1.8, [] { return spoken("Blah blah, blubba bleh!", "silly", 85, 200, 1.2); }},
        {"phoneLaugh", 1.8, [] { return spoken("Ho ho ho ho ho!", "laugh", 55, 200); }},
        // Pokes, swipes and tickles.
        {"pokeHead03", 1.3,
            [] {
                Buf b = thump(700, 0.03, 3);
                mix(b, slide(1400, 380, 0.5), 0.06, 0.6f);
                return b;
            }},
        {"pokeHead04", 1.3,
            [] {
                Buf b = slap(4);
                mix(b, boing(190, 0.8), 0.02, 0.9f);
                return b;
            }},
        {"swipe01", 0.9,
            [] {
                Buf b = whoosh(0.25, 500, 2600, 21);
                mix(b, slap(22), 0.13);
                return b;
            }},
        {"swipe02", 0.9,
            [] {
                Buf b = whoosh(0.3, 2600, 500, 23);
                mix(b, slap(24), 0.16);
                return b;
            }},
        {"swipe03", 0.9,
            [] {
                Buf b = whoosh(0.18, 600, 2200, 25);
                mix(b, whoosh(0.18, 700, 2400, 26), 0.16, 0.8f);
                mix(b, slap(27), 0.12);
                return b;
            }},
        {"swipe04", 0.9,
            [] {
                Buf b = slap(28);
                mix(b, boing(260, 0.55), 0.05, 0.6f);
                return b;
            }},
        {"petting01", 1.3, [] { return spoken("hee hee hee hee!", "pet1", 90, 230, 1.15); }},
        {"petting02", 1.3, [] { return spoken("ha ha, that tickles!", "pet2", 85, 220, 1.15); }},
        {"pokeStomack01", 1.0,
            [] {
                Buf b = slide(420, 140, 0.18);
                mix(b, burp(150, 0.3, -0.3, 8, 31), 0.05, 0.8f);
                return b;
            }},
        {"harassArm", 1.0,
            [] {
                Buf b = squeak(1500, 1950, 0.14, 41);
                mix(b, squeak(1700, 1300, 0.16, 42), 0.2);
                return b;
            }},
        {"harass01", 1.0,
            [] {
                Buf b = thump(85, 0.07, 43);
                mix(b, squeak(1600, 2100, 0.15, 44), 0.05);
                return b;
            }},
        {"harass02", 1.0,
            [] {
                Buf b = thump(110, 0.05, 45);
                mix(b, boing(240, 0.5), 0.03, 0.7f);
                return b;
            }},
        // Newspaper and picture.
        {"newspaperFold01", 1.3, [] { return rustle(1.2, 1.4, 51); }},
        {"newspaperOpen01", 1.2, [] { return rustle(1.1, 1.6, 52); }},
        {"newspaperTurn01", 1.5,
            [] {
                Buf b = whoosh(0.7, 1500, 3800, 53);
                mix(b, rustle(0.8, 0.8, 54), 0.05, 0.8f);
                return b;
            }},
        {"newspaperPoke01", 1.0,
            [] {
                Buf b = thump(130, 0.05, 55);
                mix(b, rustle(0.5, 1.2, 56), 0.02, 0.8f);
                return b;
            }},
        {"pictureBreak01", 1.3,
            [] {
                Buf b = creak(0.35, 61);
                mix(b, crash(62), 0.4);
                return b;
            }},
        {"snoring01", 2.1, [] { return snore(0.9, 0.7, 28, 0, 71); }},
        {"snoring02", 2.1, [] { return snore(0.8, 0.8, 32, 880, 72); }},
        {"snoring03", 2.1, [] { return snore(1.0, 0.6, 24, 0, 73); }},
        {"snoring04", 2.1, [] { return snore(0.7, 0.9, 35, 760, 74); }},
        {"snoring05", 2.1,
            [] {
                Buf b = snore(0.8, 0.6, 30, 0, 75);
                mix(b, spoken("[[m::]]", "snore5", 40, 150), 1.6, 0.4f);
                return b;
            }},
        // Bottle and can.
        {"bottleStart01", 2.2,
            [] {
                Buf b = ding(2500, 0.05);
                mix(b,
                    tone(
                        0.04, [](double t) { return 1300 - 20000 * t; }, [](double) { return 0.8; }),
                    0.5);
                mix(b,
                    noise(
                        1.0, [](double t) { return 0.3 * env(t, 0.01, 0.35); }, Biquad::HighPass,
                        [](double) { return 3000; }, 0.7, 81),
                    0.52);
                return b;
            }},
        {"bottleRepeat01", 0.35, [] { return gulp(200, 82); }},
        {"bottleRepeat02", 0.35, [] { return gulp(170, 83); }},
        {"bottleEnd01", 2.2, [] { return spoken("Aaaah!", "ahh", 60, 120); }},
        {"eatCanStart01", 1.8,
            [] {
                Buf b;
                for (int i = 0; i < 4; ++i)
                    mix(b, ding(1900 + 150 * i, 0.03), 0.05 + i * 0.09, 0.5f);
                mix(b, click(84), 0.9);
                mix(b,
                    noise(
                        0.35, [](double t) { return 0.5 * env(t, 0.005, 0.12); }, Biquad::HighPass,
                        [](double) { return 2500; }, 0.7, 85),
                    0.92);
                return b;
            }},
        {"eatCanRepeat04", 0.95, [] { return munch(3, 86); }},
        {"eatCanRepeat05", 0.95, [] { return munch(3, 87); }},
        {"eatCanRepeat06", 0.95, [] { return munch(2, 88); }},
        {"eatCanEnd01", 1.5, [] { return spoken("[[m:m]], yummy!", "yum", 70, 170); }},
    };
    // Nine burps of different voices and lengths; their length sets the burp animation's.
    const struct {
        // f0 is the base pitch, dur the length in seconds, rise the pitch bend over the burp, and
        // rumble the wobble rate given to burp().
        const char* name;
        double f0, dur, rise, rumble;
    } burps[] = {{"burp01", 90, 0.9, -0.3, 22}, {"burp03", 75, 1.3, -0.2, 18}, {"burp04", 120, 0.6, 0.3, 30},
        {"burp06", 65, 1.6, -0.4, 15}, {"burp08", 105, 0.8, 0.1, 26}, {"burp09", 85, 1.1, -0.5, 20},
        {"burp10", 140, 0.5, -0.2, 34}, {"burp11", 70, 1.4, 0.2, 17}, {"burp12", 95, 1.0, -0.1, 24}};
    uint32_t seed = 90;
    // Burps get maxSeconds 0, so they are never cut. The init-capture takes the seed when each
    // lambda is made, giving burp01 seed 90 through burp12 seed 98.
    for (const auto& b : burps)
        r.push_back({b.name, 0, [b, s = seed++] { return burp(b.f0, b.dur, b.rise, b.rumble, s); }});
    // The lab's recipes are appended after the burps.
    for (Recipe& l : labRecipes())
        r.push_back(std::move(l));
    return r;
}

} // namespace

std::vector<char> soundFile(const std::string& name)
{
    // The requested name must include ".wav". Only the matching recipe is synthesised. An unknown
    // name gives an empty vector.
    for (const Recipe& r : recipes())
        if (r.name + ".wav" == name)
            return wavBytes(finished(r));
    return {};
}

std::vector<SoundInfo> generateSounds(const fs::path& folder)
{
    // Everything already in the folder is deleted before the sounds are written.
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<Recipe> list = recipes();
    // One slot per recipe, allocated before the threads start. Each index is handed out once, so
    // each thread writes only its own slots, and the result stays in recipe order whichever thread
    // finishes first.
    std::vector<SoundInfo> out(list.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // fetch_add hands each recipe to exactly one thread. A thread stops when the counter
            // passes the end of the list.
            for (size_t i; (i = next.fetch_add(1)) < list.size();) {
                Buf b = finished(list[i]);
                SoundInfo& info = out[i];
                info.name = list[i].name + ".wav";
                // The length is measured on the finished buffer, after limiting and fading.
                info.seconds = double(b.size()) / kRate;
                info.maxSeconds = list[i].maxSeconds;
                // A sound counts as written only if it is non-empty and the file write succeeded.
                // An empty sound is reported as not written, like a failed write.
                info.ok = !b.empty() && writeWav(folder / info.name, wavBytes(b));
                if (!info.ok)
                    std::fprintf(stderr, "artgen: cannot write sound %s\n", info.name.c_str());
            }
        });
    // The function returns only after all four workers have joined, so every slot in `out` has
    // been filled.
    for (auto& t : threads)
        t.join();
    return out;
}
