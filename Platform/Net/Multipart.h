#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A boundary for one multipart body: 32 hexadecimal digits from the system's random source, drawn again while
// any of the body's parts (their headers' values and their content) holds it, so that nothing a part carries
// can end that part or begin another.
std::string multipartBoundary(const std::vector<std::string_view>& parts);
// The same with the candidates drawn by `draw`.
std::string multipartBoundary(const std::vector<std::string_view>& parts, const std::function<std::string()>& draw);

} // namespace platform
