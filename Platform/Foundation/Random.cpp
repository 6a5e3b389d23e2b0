#include "Platform/Foundation/Random.h"

#include <mutex>
#include <random>

namespace platform {

namespace {
std::mutex g_randomMutex;

std::mt19937& engine()
{
    static std::mt19937 e{std::random_device{}()};
    return e;
}
} // namespace

uint32_t Random::next()
{
    std::lock_guard lock(g_randomMutex);
    return static_cast<uint32_t>(engine()());
}

void Random::seed(uint64_t seed)
{
    std::lock_guard lock(g_randomMutex);
    std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    engine().seed(seq);
}

void Random::seedFromSystem()
{
    std::lock_guard lock(g_randomMutex);
    engine().seed(std::random_device{}());
}

} // namespace platform
