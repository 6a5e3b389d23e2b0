// What the media libraries say on their own: FFmpeg's errors reach the log, named by what spoke, and nothing else
// it or ALSA says reaches standard error. (A whole-app run shows the same for the app: tests/App.)
#include "Platform/Audio/LibraryMessages.h"
#include "Platform/Audio/AudioFileDecoder.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Standard error (descriptor 2) caught in a file while the object lives.
class CaughtStandardError {
public:
    explicit CaughtStandardError(fs::path file)
        : m_file(std::move(file))
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CaughtStandardError() { restore(); }
    // What was written meanwhile; standard error is back from then on.
    std::string text()
    {
        restore();
        return platform::Files::readText(m_file.string()).value_or("");
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    fs::path m_file;
    int m_saved = -1;
};

class LibraryMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("library-messages-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        logged = platform::Files::readText(logPath()).value_or("").size();
        platform::routeLibraryMessages();
    }
    void TearDown() override
    {
        av_log_set_callback(av_log_default_callback);
        fs::remove_all(dir);
    }
    static std::string logPath() { return platform::Paths::logs() + "/tavrin.log"; }
    std::string logSinceStart() const { return platform::Files::readText(logPath()).value_or("").substr(logged); }

    fs::path dir;
    size_t logged = 0;
};

TEST_F(LibraryMessagesTest, FFmpegsErrorsGoToTheLogAndTheRestNowhere)
{
    // A WAV header with no sound after it: the demuxer's own error.
    const fs::path noSound = dir / "no-sound.wav";
    ASSERT_TRUE(platform::Files::writeAtomically(noSound.string(),
        std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x11\x2b\0\0\x22\x56\0\0\x02\0\x10\0", 36)));
    CaughtStandardError caught(dir / "stderr");
    std::string error;
    EXPECT_FALSE(platform::AudioFileDecoder::open(noSound.string(), error));
    av_log(nullptr, AV_LOG_FATAL, "a planted fatal error %d\n", 7);
    av_log(nullptr, AV_LOG_WARNING, "a planted warning\n");
    av_log(nullptr, AV_LOG_INFO, "a planted remark\n");
    std::string printed = caught.text();

    std::string log = logSinceStart();
    EXPECT_NE(log.find("FFmpeg: wav: no 'data' tag found\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FFmpeg: a planted fatal error 7\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("planted warning"), std::string::npos) << log;
    EXPECT_EQ(log.find("planted remark"), std::string::npos) << log;
    // Standard error has what the log has (it is one of the log's places), and nothing of FFmpeg's own.
    EXPECT_EQ(printed.find(" @ 0x"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("planted warning"), std::string::npos) << printed;
}

TEST_F(LibraryMessagesTest, ALSASaysNothing)
{
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        GTEST_SKIP() << "no libasound here, so nothing of it can speak";
    using Open = int (*)(void**, const char*, int, int);
    using Close = int (*)(void*);
    auto open = reinterpret_cast<Open>(::dlsym(alsa, "snd_pcm_open"));
    auto close = reinterpret_cast<Close>(::dlsym(alsa, "snd_pcm_close"));
    ASSERT_TRUE(open && close);
    CaughtStandardError caught(dir / "stderr");
    void* pcm = nullptr;
    // A device no configuration names: ALSA reports it ("Unknown PCM ...") through its error handler.
    EXPECT_LT(open(&pcm, "tavrin-no-such-device", 0, 0), 0);
    if (pcm)
        close(pcm);
    EXPECT_EQ(caught.text(), "");
    ::dlclose(alsa);
}

} // namespace
