#pragma once

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Value.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// A fresh folder under /tmp for one test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs `body` in a child process whose standard error is the write end of a pipe (or closed, with no pipe), and
// answers what reached that pipe and the child's exit status.
template <typename Body> std::pair<std::string, int> inChildProcess(bool withStandardError, Body body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {"", -1};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (withStandardError)
            ::dup2(pipeEnds[1], STDERR_FILENO);
        else
            ::close(STDERR_FILENO);
        ::close(pipeEnds[1]);
        ::_exit(body());
    }
    ::close(pipeEnds[1]);
    std::string received;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {received, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

namespace platform {
// Readable failure messages for values.
inline void PrintTo(const Value& value, std::ostream* os)
{
    *os << toString(value.type()) << " " << Json::serialize(value);
}
} // namespace platform
