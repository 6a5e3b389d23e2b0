#include "AudioTestFixture.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/SystemSound.h"

#include <algorithm>

namespace {

using SystemSoundTest = AudioTest;

TEST_F(SystemSoundTest, PlaysTheWholeFileOnceAndLetsGoOfItsQueue)
{
    ASSERT_TRUE(platform::SystemSound::play(fixture("ramp.wav")));
    EXPECT_EQ(platform::SystemSound::activeCount(), 1u);
    loop().runFor(1.05);
    EXPECT_EQ(platform::SystemSound::activeCount(), 0u);

    std::unique_ptr<platform::AudioFile> file;
    ASSERT_EQ(platform::AudioFile::openForReading(fixture("ramp.wav"), file), 0);
    std::vector<int16_t> expected(3000);
    uint32_t packets = 3000, bytes = 6000;
    ASSERT_EQ(file->readPackets(0, packets, expected.data(), bytes), 0);
    const auto& played = fake->playedSamples();
    auto at = std::search(played.begin(), played.end(), expected.begin(), expected.end());
    ASSERT_NE(at, played.end()) << "the file's samples are heard in order";
    EXPECT_EQ(std::search(at + 1, played.end(), expected.begin(), expected.end()), played.end()) << "only once";
}

TEST_F(SystemSoundTest, UnplayableFilesPlayNothing)
{
    for (const char* name : {"missing.wav", "stereo.wav", "not-a-wav.wav"})
        EXPECT_FALSE(platform::SystemSound::play(fixture(name))) << name;
    EXPECT_EQ(platform::SystemSound::activeCount(), 0u);
}

} // namespace
