/*
 * Checks that prices are formatted for the locale last set, with that locale's currency symbol and
 * separators, and that a locale naming nothing usable still shows the number's digits.
 */
#include "Platform/Foundation/NumberFormatter.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using platform::NumberFormatter;

TEST(NumberFormatterTest, PricesFollowTheProductsLocale)
{
    const std::vector<std::tuple<double, std::string, std::string>> cases = {
        {0.99, "en_US", "$0.99"},
        {0.99, "de_DE", "0,99\u00a0€"},
        {1234.5, "de_DE", "1.234,50\u00a0€"},
        {1.99, "en_US@currency=EUR", "€1.99"},
        {120, "ja_JP", "￥120"},
        {0.99, "en_GB", "£0.99"},
    };
    NumberFormatter formatter;
    for (const auto& [price, locale, text] : cases) {
        // One formatter is reused, so each setLocale must replace the previous locale.
        formatter.setLocale(locale);
        EXPECT_EQ(formatter.stringFromNumber(price), text) << locale;
    }
}

TEST(NumberFormatterTest, AProductWithAJunkLocaleStillShowsItsPrice)
{
    for (const char* junk : {"", "../../etc/passwd", "xx_YY", "en_US@currency=NOPE"}) {
        std::string text = NumberFormatter(junk).stringFromNumber(0.5);
        // Only the digits are checked, because no symbol or separator is expected for a junk
        // locale.
        EXPECT_NE(text.find("0"), std::string::npos) << junk << ": " << text;
        EXPECT_NE(text.find("5"), std::string::npos) << junk << ": " << text;
    }
}
