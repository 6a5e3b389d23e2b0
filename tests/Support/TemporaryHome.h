#pragma once

// Points the app's home (and so the platform log) at a fresh temporary folder for one test, so tests
// never write into the user's real home.

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include <filesystem>
#include <string>
#include <unistd.h>

class TemporaryHome {
public:
    explicit TemporaryHome(const std::string& name = "home")
        : m_path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
        , m_previous(platform::Paths::configuredHome())
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        platform::Paths::setHome(m_path.string());
        platform::resetLog();
    }
    ~TemporaryHome()
    {
        platform::resetLog();
        platform::Paths::setHome(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::string m_previous;
};
