#pragma once

// Stand-ins for the desktop's helper programs (xdg-email, xdg-user-dir, ...): small shell scripts in a
// temporary folder put first on PATH for the life of the object. A script written with recordingScript()
// keeps the argument vector it was started with, so a test can read back exactly what a program was given.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class FakePrograms {
public:
    explicit FakePrograms(const std::string& name = "fake-bin")
        : m_dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        const char* path = std::getenv("PATH");
        m_previousPath = path ? path : "";
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        ::setenv("PATH", (m_dir.string() + ":" + m_previousPath).c_str(), 1);
    }
    ~FakePrograms()
    {
        ::setenv("PATH", m_previousPath.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;

    // Installs `program` with the given script body (after "#!/bin/sh").
    void install(const std::string& program, const std::string& body)
    {
        auto file = m_dir / program;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }

    // A program that records its arguments (NUL-separated, so newlines in them survive), writes `stderrText`
    // to standard error and ends with `status`.
    void installRecording(const std::string& program, int status = 0, const std::string& stderrText = "")
    {
        std::string body = "printf '%s\\0' \"$@\" > '" + argvPath(program) + "'\n";
        if (!stderrText.empty())
            body += "printf '%s\\n' '" + stderrText + "' >&2\n";
        body += "exit " + std::to_string(status);
        install(program, body);
    }

    // A program that records the descriptors it was started with: each entry of its own /proc/$$/fd as
    // "NUMBER TARGET" a line, listed by find (which writes the file itself), so the shell opens nothing
    // meanwhile; the one descriptor of the shell's own, the script it reads, is left out by
    // startedDescriptors.
    void installDescriptorRecording(const std::string& program)
    {
        install(program,
            "find /proc/$$/fd -mindepth 1 -fprintf '" + fdsPath(program)
                + ".part' '%f %l\\n'\n"
                  "mv '"
                + fdsPath(program) + ".part' '" + fdsPath(program) + "'");
    }

    // The descriptors the recording program was last started with, by number, once it has written them (at
    // most 10 s, real time), without the script the shell reads: what remains is what the program was given.
    std::map<int, std::string> startedDescriptors(const std::string& program) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(fdsPath(program)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        std::map<int, std::string> fds;
        std::ifstream in(fdsPath(program));
        std::string script = (m_dir / program).string();
        for (std::string line; std::getline(in, line);) {
            size_t space = line.find(' ');
            if (space == std::string::npos || space == 0)
                continue;
            std::string target = line.substr(space + 1);
            if (target.empty() || target == script)
                continue;
            fds[std::stoi(line.substr(0, space))] = target;
        }
        return fds;
    }

    // The arguments the recording program was last started with (argv[0] left out); empty when it never ran.
    std::vector<std::string> recordedArguments(const std::string& program) const
    {
        std::ifstream in(argvPath(program), std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(in, arg, '\0');)
            args.push_back(arg);
        return args;
    }

    // The arguments of a program started in the background, once it has written them (at most 10 s, real
    // time); empty when it never ran.
    std::vector<std::string> awaitArguments(const std::string& program) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::string> args = recordedArguments(program);
        while (args.empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            args = recordedArguments(program);
        }
        return args;
    }

    void remove(const std::string& program) { std::filesystem::remove(m_dir / program); }

    // Leaves only this folder and the system's basic tools on PATH (no xdg-utils).
    void hideSystemPrograms() { ::setenv("PATH", (m_dir.string() + ":/nonexistent-bin").c_str(), 1); }

    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::string argvPath(const std::string& program) const { return (m_dir / (program + ".argv")).string(); }
    std::string fdsPath(const std::string& program) const { return (m_dir / (program + ".fds")).string(); }

    std::filesystem::path m_dir;
    std::string m_previousPath;
};
