// The bundle's sounds were synthesised by the generator of the build that drew the art, and the sanitized builds,
// made by another compiler, read that bundle. The synthesis compiled into this program must make the same bytes,
// or one command's recorded audio would depend on the compiler that built the generator.
#include "tools/artgen/Sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBundledSounds = fs::path(TAVRIN_RESOURCES) / "SoundsTav";

std::vector<char> fileBytes(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(SoundSynthesisTest, SoundsMadeHereAreTheBundlesBytes)
{
    // Each draws several numbers from one stream for every grain it lays: paper crackle, bites of food, the pops
    // of bubbles and the shards of a breaking frame. No spoken line: those are the speech synthesiser's, not the
    // compiler's.
    for (const char* name : {"newspaperFold01.wav", "eatCanRepeat04.wav", "dragon.wav", "pictureBreak01.wav"}) {
        SCOPED_TRACE(name);
        std::vector<char> bundled = fileBytes(kBundledSounds / name);
        ASSERT_FALSE(bundled.empty()) << "the bundle has no " << name;
        std::vector<char> made = soundFile(name);
        ASSERT_EQ(made.size(), bundled.size());
        auto differ = std::mismatch(made.begin(), made.end(), bundled.begin());
        // A 44-byte header, then 16-bit samples at 11025 Hz.
        EXPECT_TRUE(differ.first == made.end())
            << "the samples differ from " << (differ.first - made.begin() - 44) / 2 * 1000 / 11025 << " ms on";
    }
}
