#pragma once

#include <cstdint>

namespace platform {

// The platform's 32-bit random source. Seeded from the system at start; tests seed it to make runs repeatable.
// Safe from any thread.
class Random {
public:
    static uint32_t next();
    static void seed(uint64_t seed);
    static void seedFromSystem();
};

// A uniformly distributed 32-bit random number.
inline uint32_t random32() { return Random::next(); }

} // namespace platform
