#include "Platform/Foundation/Localized.h"

namespace platform {

std::string localized(const std::string& text) { return text; }

} // namespace platform
