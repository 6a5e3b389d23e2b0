#include "Platform/Foundation/Digest.h"

#include <openssl/sha.h>

namespace platform {

std::array<uint8_t, 20> Digest::sha1(std::string_view bytes)
{
    std::array<uint8_t, 20> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

} // namespace platform
