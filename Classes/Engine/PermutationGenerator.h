#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Index swaps of one shuffle of n elements: 2n draws of two indices (each a 32-bit random value
// modulo n); a pair whose indices are equal is left out, since it exchanges nothing.
std::vector<std::pair<size_t, size_t>> permutationSwaps(size_t n, const std::function<uint32_t()>& random);

// The process's default 32-bit random source.
uint32_t permutationRandom();

// Walks its own copy of an array in a shuffled order, one element per call, and starts over in the
// same order at the end. Used to vary sounds without repeating one before all others have played.
template <class T> class PermutationGenerator {
public:
    using RandomSource = std::function<uint32_t()>;

    // A generator over the one-element array holding T{} (the number 0 for numbers).
    PermutationGenerator()
        : m_array{T{}}
    {
    }

    // Shuffled, starting at the first element of the shuffled copy.
    explicit PermutationGenerator(std::vector<T> array, RandomSource random = permutationRandom)
        : PermutationGenerator(std::move(array), true, false, std::move(random))
    {
    }

    PermutationGenerator(std::vector<T> array, bool repermutate, bool randomStart,
        RandomSource random = permutationRandom)
        : m_array(std::move(array))
        , m_random(std::move(random))
    {
        if (repermutate)
            this->repermutate();
        if (randomStart && !m_array.empty())
            m_lastIndex = m_random() % m_array.size();
    }

    void repermutate()
    {
        for (auto [i, j] : permutationSwaps(m_array.size(), m_random))
            std::swap(m_array[i], m_array[j]);
    }

    // The element at the cursor, then the cursor moves on (wrapping). An empty generator answers T{}.
    T nextObject()
    {
        if (m_array.empty())
            return T{};
        T object = m_array[m_lastIndex];
        m_lastIndex = (m_lastIndex + 1) % m_array.size();
        return object;
    }

    T currentObject() const { return m_array.empty() ? T{} : m_array[m_lastIndex]; }

    bool containsObject(const T& object) const
    {
        for (const T& element : m_array)
            if (element == object)
                return true;
        return false;
    }

    // Forwards to every held animation, in order, so each can forget a loop it was resumed inside.
    template <class Animation> void checkIfBetweenOtherAnimation(Animation* animation) requires requires(T element)
    {
        element->checkIfBetweenOtherAnimation(animation);
    }
    {
        for (T& element : m_array)
            if (element)
                element->checkIfBetweenOtherAnimation(animation);
    }

    const std::vector<T>& array() const { return m_array; }
    size_t lastIndex() const { return m_lastIndex; }

private:
    size_t m_lastIndex = 0;
    std::vector<T> m_array;
    RandomSource m_random = permutationRandom;
};
