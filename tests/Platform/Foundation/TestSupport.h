#pragma once

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Value.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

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

namespace platform {
// Readable failure messages for values.
inline void PrintTo(const Value& value, std::ostream* os)
{
    *os << toString(value.type()) << " " << Json::serialize(value);
}
} // namespace platform
