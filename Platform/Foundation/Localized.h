#pragma once

#include <string>

namespace platform {

// The text shown for a localisable text. The app speaks English only, and the English text is its own key.
std::string localized(const std::string& text);

} // namespace platform
