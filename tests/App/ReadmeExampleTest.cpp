// The README's example of a run without a window, run by the shell as it stands there (with this build's binary),
// so that it cannot go stale: the dog answers the sentence the example makes, and the picture the example takes
// shows its tap.
#include "AppRunFixture.h"
#include "Platform/Audio/AudioFileDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kExampleBinary = "build/app/tavrin";

// The fenced code blocks of a Markdown text that name `word`.
std::vector<std::string> codeBlocksNaming(const std::string& markdown, const std::string& word)
{
    std::vector<std::string> blocks;
    std::istringstream in(markdown);
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside && block.find(word) != std::string::npos)
                blocks.push_back(block);
            inside = !inside;
            block.clear();
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

// The value the command gives an option (a word without quotes), or nothing.
std::optional<std::string> optionValue(const std::string& command, const std::string& option)
{
    std::smatch match;
    if (!std::regex_search(command, match, std::regex(option + " ([^ '\"\\\\]+)")))
        return std::nullopt;
    return match[1].str();
}

// A script line of the example: `at SECONDS VERB REST`.
struct ScriptLine {
    double at = 0;
    std::string verb, rest, text;
};

std::vector<ScriptLine> scriptLines(const std::string& command)
{
    std::vector<ScriptLine> lines;
    std::istringstream in(command);
    std::string line;
    const std::regex scriptLine("^at ([0-9.]+) ([a-z-]+) ?(.*)$");
    while (std::getline(in, line)) {
        std::smatch match;
        if (std::regex_match(line, match, scriptLine))
            lines.push_back({std::strtod(match[1].str().c_str(), nullptr), match[2], match[3], line});
    }
    return lines;
}

// A sound file as the microphone hears it (11025 Hz, mono); empty when it cannot be read.
std::vector<int16_t> heard(const fs::path& path)
{
    std::string error;
    std::unique_ptr<platform::AudioFileDecoder> decoder = platform::AudioFileDecoder::open(path.string(), error);
    std::vector<int16_t> samples;
    if (!decoder)
        return samples;
    int16_t buffer[4096];
    for (size_t n; (n = decoder->read(buffer, std::size(buffer))) > 0;)
        samples.insert(samples.end(), buffer, buffer + n);
    return samples;
}

class ReadmeExampleTest : public AppRunFixture {
protected:
    ReadmeExampleTest()
        : AppRunFixture("readme-example-test")
    {
    }

    // Runs `commands` with `sh -e` in a folder of its own below the test's, which is also its temporary folder.
    int runExample(const std::string& name, std::string commands)
    {
        const fs::path folder = dir / name;
        fs::create_directories(folder / "tmp");
        const std::string binary = std::string("'") + TAVRIN_BINARY + "'";
        for (size_t at = commands.find(kExampleBinary); at != std::string::npos;
             at = commands.find(kExampleBinary, at + binary.size()))
            commands.replace(at, std::string(kExampleBinary).size(), binary);
        std::ofstream(folder / "example.sh") << "cd '" << folder.string() << "'\n" << commands;
        return apptest::runApp("TMPDIR='" + (folder / "tmp").string() + "' sh -e '" + (folder / "example.sh").string()
                + "' >'" + (folder / "stdout").string() + "' 2>'" + (folder / "stderr").string() + "'",
            folder / "sanitizer");
    }
};

// The example's sentence is answered: its run and one that hears silence instead sound the same until the
// sentence starts, and after it ends the example's run plays a reply where the other plays nothing. Its last tap
// before its screenshot shows there: the picture differs from one taken at the same time without that tap.
TEST_F(ReadmeExampleTest, TheDogAnswersTheSentenceAndThePictureShowsTheTap)
{
    const std::vector<std::string> blocks = codeBlocksNaming(readText(TAVRIN_README), kExampleBinary);
    ASSERT_EQ(blocks.size(), 1u) << "one example starts " << kExampleBinary;
    const std::string example = blocks.front();
    const std::optional<std::string> speech = optionValue(example, "--audio-in");
    const std::optional<std::string> answer = optionValue(example, "--audio-out");
    ASSERT_TRUE(speech && answer) << example;

    // The last tap before the first screenshot that follows a tap.
    const std::vector<ScriptLine> lines = scriptLines(example);
    const ScriptLine* tap = nullptr;
    const ScriptLine* shot = nullptr;
    for (const ScriptLine& line : lines) {
        if (line.verb == "tap" && !shot)
            tap = &line;
        else if (line.verb == "screenshot" && tap && !shot)
            shot = &line;
    }
    ASSERT_TRUE(tap && shot) << "the example's script taps, then takes the screen:\n" << example;

    ASSERT_EQ(runExample("example", example), 0) << readText(dir / "example" / "stderr");

    // The same, hearing silence instead of the sentence.
    writeVoiceWav(dir / "silence.wav", std::vector<int16_t>(11025, 0));
    std::string silent = example;
    silent.replace(silent.find("--audio-in " + *speech), std::string("--audio-in " + *speech).size(),
        "--audio-in '" + (dir / "silence.wav").string() + "'");
    ASSERT_EQ(runExample("silent", silent), 0) << readText(dir / "silent" / "stderr");

    // The same without the tap, up to the picture.
    std::string untapped = silent;
    untapped.replace(untapped.find(tap->text), tap->text.size(), "");
    const std::regex quitAfter("--quit-after [0-9.]+");
    ASSERT_TRUE(std::regex_search(untapped, quitAfter)) << example;
    untapped = std::regex_replace(untapped, quitAfter, "--quit-after " + std::to_string(shot->at + 0.5));
    ASSERT_EQ(runExample("untapped", untapped), 0) << readText(dir / "untapped" / "stderr");

    // Where the sentence is in what the microphone hears: its level passes a twentieth of its peak.
    const std::vector<int16_t> sentence = heard(dir / "example" / *speech);
    ASSERT_FALSE(sentence.empty()) << "the example made its sentence";
    int peak = 0;
    for (int16_t s : sentence)
        peak = std::max(peak, std::abs(int(s)));
    ASSERT_GT(peak, 3000) << "the sentence is loud enough to hear";
    size_t first = sentence.size(), last = 0;
    for (size_t i = 0; i < sentence.size(); ++i) {
        if (std::abs(int(sentence[i])) > peak / 20) {
            first = std::min(first, i);
            last = i + 1;
        }
    }

    const std::vector<int16_t> replied = readVoiceWav(dir / "example" / *answer);
    const std::vector<int16_t> unreplied = readVoiceWav(dir / "silent" / *answer);
    ASSERT_EQ(replied.size(), unreplied.size());
    ASSERT_GT(replied.size(), last);
    EXPECT_TRUE(std::equal(replied.begin(), replied.begin() + long(first), unreplied.begin()))
        << "the two runs differ only from the sentence on";
    // The reply: a second or more of loud tenths after the sentence, where the run without it is silent.
    int replyTenths = 0;
    for (size_t at = last; at + 1102 <= replied.size(); at += 1102) {
        int loud = 0, other = 0;
        for (size_t i = at; i < at + 1102; ++i) {
            loud = std::max(loud, std::abs(int(replied[i])));
            other = std::max(other, std::abs(int(unreplied[i])));
        }
        replyTenths += loud > 3000 && other == 0;
    }
    EXPECT_GE(replyTenths, 10) << "the dog answered";

    const fs::path tapped = dir / "example" / shot->rest, without = dir / "untapped" / shot->rest;
    ASSERT_TRUE(fs::is_regular_file(tapped) && fs::is_regular_file(without));
    EXPECT_GT(difference(tapped, without), 10000u) << "the tap shows";
}

} // namespace
