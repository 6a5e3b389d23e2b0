#pragma once

#include <string>

namespace platform {

// Formats prices as the store's products show them: currency style in a locale, with ICU. The locale is an
// identifier such as "de_DE" (the region gives the currency) or "en_US@currency=USD" (named outright).
class NumberFormatter {
public:
    // The user's own locale.
    NumberFormatter();
    explicit NumberFormatter(std::string locale);

    const std::string& locale() const { return m_locale; }
    void setLocale(std::string locale);

    // 0.99 in en_US: "$0.99"; in de_DE: "0,99 €" (with a no-break space, as the locale writes it).
    std::string stringFromNumber(double value) const;

private:
    std::string m_locale;
};

} // namespace platform
