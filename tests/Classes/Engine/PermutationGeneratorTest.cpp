/*
 * Tests PermutationGenerator, which holds a list and hands out its items one at a time in a fixed
 * cyclic order. The order is optionally shuffled, optionally starts at a random cursor, and draws
 * its random numbers from a supplied function. currentObject peeks at the item the next nextObject
 * call returns. An empty or default generator answers a default value instead of failing.
 * checkIfBetweenOtherAnimation is passed on to every held element.
 */
#include "Classes/Engine/PermutationGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Replays a fixed list of draws, cycling.
struct ScriptedRandom {
    std::vector<uint32_t> draws;
    size_t next = 0;
    uint32_t operator()() { return draws[next++ % draws.size()]; }
};

TEST(PermutationGeneratorTest, ShufflesWithTwoNSwapsOfDrawnIndices)
{
    // n = 3: six draws of (i, j): (0,2) (1,1) (2,1) (0,0) (1,0) (2,2) -> swaps (0,2), (2,1), (1,0).
    auto draws = std::make_shared<ScriptedRandom>(ScriptedRandom{{0, 2, 4, 1, 5, 7, 3, 6, 1, 0, 2, 8}});
    // The lambda captures the shared_ptr, so the generator's copy of the function advances the
    // same counter the test reads.
    PermutationGenerator<std::string> g({"a", "b", "c"}, [draws] { return (*draws)(); });
    // a b c -> (0,2) c b a -> (2,1) c a b -> (1,0) a c b
    EXPECT_EQ(g.array(), (std::vector<std::string>{"a", "c", "b"}));
    // Twelve draws: two indices for each of 2n = 6 swaps with n = 3; draws are taken mod 3, so 4
    // and 1 give (1,1).
    EXPECT_EQ(draws->next, 12u);
}

TEST(PermutationGeneratorTest, CyclesThroughOneShuffledOrderAndRepeatsItExactly)
{
    PermutationGenerator<int> g({1, 2, 3});
    std::vector<int> first, second;
    for (int k = 0; k < 3; ++k)
        first.push_back(g.nextObject());
    for (int k = 0; k < 3; ++k)
        second.push_back(g.nextObject());
    EXPECT_EQ(first, second);
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3}));
    // After two full cycles the cursor is back at the first item.
    EXPECT_EQ(g.currentObject(), first[0]);
    int current = g.currentObject();
    EXPECT_EQ(g.nextObject(), current);
}

TEST(PermutationGeneratorTest, UnshuffledKeepsOrderAndRandomStartPicksTheCursor)
{
    // The flags turn off shuffling and the random start, so items come in list order.
    PermutationGenerator<std::string> plain({"x", "y", "z"}, false, false);
    EXPECT_EQ(plain.nextObject(), "x");
    EXPECT_EQ(plain.nextObject(), "y");
    EXPECT_TRUE(plain.containsObject("z"));
    EXPECT_FALSE(plain.containsObject("w"));

    PermutationGenerator<std::string> started({"x", "y", "z"}, false, true, [] { return 7u; });
    // The random start puts the cursor at 7 mod 3 = 1.
    EXPECT_EQ(started.nextObject(), "y"); // 7 mod 3
    EXPECT_EQ(started.nextObject(), "z");
    EXPECT_EQ(started.nextObject(), "x");
}

TEST(PermutationGeneratorTest, DefaultIsZeroForeverAndEmptyAnswersNothingWithoutCrashing)
{
    PermutationGenerator<int> zero;
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(zero.nextObject(), 0);

    // With no items, both getters return a default-constructed string.
    PermutationGenerator<std::string> empty(std::vector<std::string>{}, true, true);
    EXPECT_EQ(empty.nextObject(), "");
    EXPECT_EQ(empty.currentObject(), "");
}

// Records every pointer it receives, so the test can see that the generator reaches each
// shared_ptr element.
struct LoopingAnimation {
    std::vector<const LoopingAnimation*> seen;
    void checkIfBetweenOtherAnimation(const LoopingAnimation* other) { seen.push_back(other); }
};

TEST(PermutationGeneratorTest, ForwardsTheBetweenCheckToEveryHeldAnimation)
{
    auto a = std::make_shared<LoopingAnimation>();
    auto b = std::make_shared<LoopingAnimation>();
    LoopingAnimation playing;
    PermutationGenerator<std::shared_ptr<LoopingAnimation>> g({a, b});
    g.checkIfBetweenOtherAnimation(&playing);
    EXPECT_EQ(a->seen, (std::vector<const LoopingAnimation*>{&playing}));
    EXPECT_EQ(b->seen, (std::vector<const LoopingAnimation*>{&playing}));
}

} // namespace
