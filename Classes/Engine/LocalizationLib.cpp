#include "Classes/Engine/LocalizationLib.h"

std::string LocalizationLib::getUserLanguageSetting() { return platform::Locale::preferredLanguages().front(); }

platform::Locale LocalizationLib::getUserLocale() { return platform::Locale(getUserLanguageSetting()); }

bool LocalizationLib::isTurkishLanguageSet() { return getUserLanguageSetting() == "tr"; }
