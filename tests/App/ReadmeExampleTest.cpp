// The README's example of a run without a window, run by the shell as it stands there, from a project root whose
// build/app/tavrin is this build's binary, so that it cannot go stale: the dog answers the sentence the example
// makes, the picture the example takes shows its tap, nothing is left in the root, and the moment the README gives
// for the dog to hear again after the example's drink holds.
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

// Where a sentence is in what the microphone hears: from the first to one past the last sample whose level passes
// a twentieth of the peak; first == last when it is silent.
struct Span {
    size_t first = 0, last = 0;
};

Span sentenceIn(const std::vector<int16_t>& samples)
{
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    Span span{samples.size(), samples.size()};
    for (size_t i = 0; i < samples.size(); ++i) {
        if (peak > 0 && std::abs(int(samples[i])) > peak / 20) {
            span.first = std::min(span.first, i);
            span.last = i + 1;
        }
    }
    return span;
}

// How long the sound of `out` (11025 Hz) that begins at or after `from` lasts, in seconds: to its last sample before
// half a second of silence.
double soundLengthFrom(const std::vector<int16_t>& out, size_t from)
{
    size_t first = from;
    while (first < out.size() && out[first] == 0)
        ++first;
    if (first == out.size())
        return 0;
    size_t end = first + 1;
    for (size_t i = first; i < out.size() && i < end + 11025 / 2; ++i)
        if (out[i] != 0)
            end = i + 1;
    return double(end - first) / 11025;
}

class ReadmeExampleTest : public AppRunFixture {
protected:
    ReadmeExampleTest()
        : AppRunFixture("readme-example-test")
    {
    }

    // Runs `commands` with `sh -e` from a project root of their own below the test's folder (holding only
    // build/app/tavrin, a link to this build's binary), with a temporary folder of their own.
    int runExample(const std::string& name, const std::string& commands)
    {
        const fs::path folder = dir / name;
        fs::create_directories(root(name) / fs::path(kExampleBinary).parent_path());
        fs::create_symlink(TAVRIN_BINARY, root(name) / kExampleBinary);
        fs::create_directories(folder / "tmp");
        std::ofstream(folder / "example.sh") << "cd '" << root(name).string() << "'\n" << commands;
        return apptest::runApp("TMPDIR='" + (folder / "tmp").string() + "' sh -e '" + (folder / "example.sh").string()
                + "' >'" + (folder / "stdout").string() + "' 2>'" + (folder / "stderr").string() + "'",
            folder / "sanitizer");
    }

    fs::path root(const std::string& name) const { return dir / name / "root"; }

    // The README's example: its one code block that runs the binary.
    static std::string readmeExample()
    {
        const std::vector<std::string> blocks = codeBlocksNaming(readText(TAVRIN_README), kExampleBinary);
        EXPECT_EQ(blocks.size(), 1u) << "one example runs " << kExampleBinary;
        return blocks.size() == 1 ? blocks.front() : std::string();
    }

    // The folder a run's example worked in: the one it made in its temporary folder.
    fs::path work(const std::string& name) const
    {
        std::vector<fs::path> made;
        for (const auto& entry : fs::directory_iterator(dir / name / "tmp"))
            made.push_back(entry.path());
        EXPECT_EQ(made.size(), 1u) << "the example works in one folder it makes";
        return made.empty() ? fs::path() : made.front();
    }

    // What is in a run's project root besides the binary's path.
    std::vector<std::string> leftInRoot(const std::string& name) const
    {
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(root(name))) {
            const std::string path = entry.path().lexically_relative(root(name)).string();
            if (std::string(kExampleBinary).rfind(path, 0) != 0)
                left.push_back(path);
        }
        return left;
    }
};

// The example's sentence is answered: its run and one that hears silence instead sound the same until the
// sentence starts, and after it ends the example's run plays a reply where the other plays nothing. Its last tap
// before its screenshot shows there: the picture differs from one taken at the same time without that tap.
TEST_F(ReadmeExampleTest, TheDogAnswersTheSentenceAndThePictureShowsTheTap)
{
    const std::string example = readmeExample();
    ASSERT_FALSE(example.empty());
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
    EXPECT_EQ(leftInRoot("example"), std::vector<std::string>()) << "the example leaves nothing in the checkout";

    // The same, hearing silence instead of the sentence.
    writeVoiceWav(dir / "silence.wav", std::vector<int16_t>(11025, 0));
    std::string silent = example;
    silent.replace(silent.find("--audio-in " + *speech), std::string("--audio-in " + *speech).size(),
        "--audio-in '" + (dir / "silence.wav").string() + "'");

    // The same without the tap, up to the picture.
    std::string untapped = silent;
    untapped.replace(untapped.find(tap->text), tap->text.size(), "");
    const std::regex quitAfter("--quit-after [0-9.]+");
    ASSERT_TRUE(std::regex_search(untapped, quitAfter)) << example;
    untapped = std::regex_replace(untapped, quitAfter, "--quit-after " + std::to_string(shot->at + 0.5));
    ASSERT_EQ(runExample("untapped", untapped), 0) << readText(dir / "untapped" / "stderr");

    // The silent run also takes the screen at its end, with the dog at rest.
    const fs::path atRest = dir / "at-rest.png";
    silent = std::regex_replace(silent, quitAfter, "$& --screenshot '" + atRest.string() + "'");
    ASSERT_EQ(runExample("silent", silent), 0) << readText(dir / "silent" / "stderr");

    const std::vector<int16_t> sentence = heard(work("example") / *speech);
    ASSERT_FALSE(sentence.empty()) << "the example made its sentence";
    ASSERT_GT(*std::max_element(sentence.begin(), sentence.end()), 3000) << "the sentence is loud enough to hear";
    const auto [first, last] = sentenceIn(sentence);

    const std::vector<int16_t> replied = readVoiceWav(work("example") / *answer);
    const std::vector<int16_t> unreplied = readVoiceWav(work("silent") / *answer);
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

    const fs::path tapped = work("example") / shot->rest, without = work("untapped") / shot->rest;
    ASSERT_TRUE(fs::is_regular_file(tapped) && fs::is_regular_file(without));
    EXPECT_GT(difference(tapped, without), 10000u) << "the tap shows";
    // The bottle at the dog's mouth: most of his muzzle (150 x 75 pixels of the tablet's screen) is not as at rest.
    const std::shared_ptr<platform::Image> drinking = platform::Image::fromFile(tapped.string());
    const std::shared_ptr<platform::Image> resting = platform::Image::fromFile(atRest.string());
    ASSERT_TRUE(drinking && resting);
    size_t muzzle = 0;
    for (int y = 385; y < 460; ++y)
        for (int x = 320; x < 470; ++x)
            muzzle += (drinking->pixelAt(x, y) & 0xffffff) != (resting->pixelAt(x, y) & 0xffffff);
    EXPECT_GT(muzzle, 150u * 75 / 2) << "the picture shows the bottle at the dog's mouth";
}

// The README's rule for when the dog hears again after an animation with a sound of its own, at its edge: the
// example's drink ends 1.8 s after its sound, the dog hears again 0.3 s after that last frame and takes the tenth
// of a second after it as the room's noise. A sentence that starts just after that moment is answered whole (as
// long as the example's own, which comes when the room has long been quiet); one that starts 0.2 s before it
// loses its start.
TEST_F(ReadmeExampleTest, ASentenceFromTheMomentTheReadmeGivesAfterTheDrinkIsAnsweredWhole)
{
    const std::string example = readmeExample();
    ASSERT_FALSE(example.empty());
    const std::optional<std::string> speech = optionValue(example, "--audio-in");
    const std::optional<std::string> answer = optionValue(example, "--audio-out");
    ASSERT_TRUE(speech && answer) << example;
    std::smatch pad;
    ASSERT_TRUE(std::regex_search(example, pad, std::regex("pad ([0-9.]+)"))) << "the example places its sentence";

    ASSERT_EQ(runExample("example", example), 0) << readText(dir / "example" / "stderr");
    const std::vector<int16_t> sentence = heard(work("example") / *speech);
    const std::vector<int16_t> quiet = readVoiceWav(work("example") / *answer);
    const size_t start = sentenceIn(sentence).first;
    ASSERT_LT(start, quiet.size());
    // The drink's sound is the last the dog plays before the sentence.
    size_t drinkSoundEnd = start;
    while (drinkSoundEnd > 0 && quiet[drinkSoundEnd - 1] == 0)
        --drinkSoundEnd;
    ASSERT_GT(drinkSoundEnd, 0u) << "the drink sounds";
    const double replyLength = soundLengthFrom(quiet, start);
    ASSERT_GT(replyLength, 1.0) << "the dog answers the example's sentence";

    // The moment the README gives, and how far into speech.wav the sentence's start lies past sox's pad.
    const double hearing = double(drinkSoundEnd) / 11025 + 1.8 + 0.3 + 0.1;
    const double lead = double(start) / 11025 - std::stod(pad[1].str());
    ASSERT_LT(hearing + 0.05, double(start) / 11025) << "the example's sentence comes later than the moment";
    struct Case {
        const char* name;
        double startsAt;
        bool whole;
    };
    for (const Case& c : {Case{"just-after", hearing + 0.05, true}, Case{"before", hearing - 0.2, false}}) {
        SCOPED_TRACE(std::string(c.name) + ": the sentence starts at " + std::to_string(c.startsAt) + " s");
        const std::string moved = std::regex_replace(example, std::regex("pad [0-9.]+"),
            "pad " + std::to_string(c.startsAt - lead));
        ASSERT_EQ(runExample(c.name, moved), 0) << readText(dir / c.name / "stderr");
        const std::vector<int16_t> out = readVoiceWav(work(c.name) / *answer);
        const size_t from = sentenceIn(heard(work(c.name) / *speech)).first;
        ASSERT_LT(from, out.size());
        const double length = soundLengthFrom(out, from);
        if (c.whole)
            EXPECT_NEAR(length, replyLength, 0.1) << "the reply is whole";
        else
            EXPECT_LT(length, replyLength - 0.1) << "the reply lacks the sentence's start";
    }
}

} // namespace
