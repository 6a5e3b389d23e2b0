#include "Classes/Engine/PermutationGenerator.h"

#include "Platform/Foundation/Random.h"

std::vector<std::pair<size_t, size_t>> permutationSwaps(size_t n, const std::function<uint32_t()>& random)
{
    std::vector<std::pair<size_t, size_t>> swaps;
    if (n == 0)
        return swaps;
    swaps.reserve(2 * n);
    for (size_t k = 0; k < 2 * n; ++k) {
        size_t i = random() % n;
        size_t j = random() % n;
        if (i != j)
            swaps.emplace_back(i, j);
    }
    return swaps;
}

uint32_t permutationRandom() { return platform::random32(); }
