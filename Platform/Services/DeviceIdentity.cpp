#include "Platform/Services/DeviceIdentity.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Screen.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>

namespace platform {

namespace {

constexpr size_t kIdentifierLength = 40;

bool isIdentifier(const std::string& text)
{
    if (text.size() != kIdentifierLength)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

template <typename Source> std::string identifierFrom(Source& source)
{
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    while (id.size() < kIdentifierLength) {
        uint32_t bits = static_cast<uint32_t>(source());
        for (int i = 0; i < 8 && id.size() < kIdentifierLength; ++i, bits >>= 4)
            id += kHex[bits & 0xF];
    }
    return id;
}

std::string randomIdentifier()
{
    // A virtual-time run is the same run every time, also in a fresh home: the new identifier follows the run's
    // seed, from a generator of its own so that the random choices of the run stay as they are.
    const Options& options = Options::current();
    if (options.virtualTime) {
        uint64_t seed = options.seed.value_or(Options::kVirtualTimeSeed);
        std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
        std::mt19937 generator(sequence);
        return identifierFrom(generator);
    }
    std::random_device device; // the kernel's random source
    return identifierFrom(device);
}

std::string trimmedText(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

} // namespace

std::string DeviceIdentity::identifierPath() { return Paths::libraryPath("device-id"); }

std::string DeviceIdentity::uniqueIdentifier()
{
    static std::mutex mutex;
    // The identifier of the home asked last, so that one that cannot be saved still holds for the run.
    static std::string knownPath;
    static std::string knownId;
    std::lock_guard lock(mutex);
    std::string path = identifierPath();
    std::optional<std::string> stored = Files::readText(path);
    if (stored && isIdentifier(trimmedText(*stored)))
        return trimmedText(*stored);
    if (stored)
        log("DeviceIdentity: %s is damaged", path.c_str());
    // Within a run the identifier never changes: a file lost or damaged meanwhile gets it back.
    std::string id = path == knownPath ? knownId : randomIdentifier();
    if (!Files::writeAtomically(path, id + "\n"))
        log("DeviceIdentity: could not write %s; the identifier lasts for this run only", path.c_str());
    knownPath = path;
    knownId = id;
    return id;
}

std::string DeviceIdentity::systemVersion()
{
    if (auto release = Files::readText("/etc/os-release")) {
        std::istringstream lines(*release);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("VERSION_ID=", 0) != 0)
                continue;
            std::string value = trimmedText(line.substr(11));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (!value.empty())
                return value;
        }
    }
    struct utsname names { };
    if (::uname(&names) == 0)
        return names.release;
    return "";
}

std::string DeviceIdentity::model() { return Screen::main().isTablet() ? "iPad" : "iPhone"; }

} // namespace platform
