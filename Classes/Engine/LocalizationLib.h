#pragma once

#include "Platform/Foundation/Locale.h"

#include <string>

// The user's language.
class LocalizationLib {
public:
    // The first of the user's preferred languages ("en", "tr"): letters only.
    static std::string getUserLanguageSetting();
    // A locale made from that language.
    static platform::Locale getUserLocale();
    static bool isTurkishLanguageSet();
};
