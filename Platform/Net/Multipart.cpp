#include "Platform/Net/Multipart.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>

namespace platform {

namespace {

// 16 bytes of the kernel's random source as hexadecimal digits.
std::string randomHex()
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n > 0) {
            filled += size_t(n);
        } else if (n < 0 && errno != EINTR) {
            // Only a kernel without getrandom gets here: the library's device reads the same source.
            std::random_device device;
            for (; filled < sizeof bytes; ++filled)
                bytes[filled] = uint8_t(device());
        }
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0f];
    }
    return text;
}

} // namespace

std::string multipartBoundary(const std::vector<std::string_view>& parts)
{
    return multipartBoundary(parts, randomHex);
}

std::string multipartBoundary(const std::vector<std::string_view>& parts, const std::function<std::string()>& draw)
{
    for (;;) {
        std::string boundary = draw();
        if (boundary.empty())
            continue;
        bool held = std::any_of(parts.begin(), parts.end(),
            [&](std::string_view part) { return part.find(boundary) != std::string_view::npos; });
        if (!held)
            return boundary;
    }
}

} // namespace platform
