#include "Platform/Foundation/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using platform::Locale;

namespace {

// Sets locale variables for one test and puts the old values back.
class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> saved;
};

TEST(LocaleTest, ParsesAndSanitisesIdentifiers)
{
    struct Case {
        const char* input;
        const char* identifier;
        const char* language;
        const char* country;
    } cases[] = {
        {"tr_TR.UTF-8", "tr_TR", "tr", "TR"},
        {"de_DE@euro", "de_DE", "de", "DE"},
        {"en-gb", "en_GB", "en", "GB"},
        {"FR", "fr", "fr", ""},
        {"../../etc", "", "", ""},
        {"e n", "", "", ""},
        {"", "", "", ""},
        {"pt_B/R", "pt_BR", "pt", "BR"},
    };
    for (const auto& c : cases) {
        Locale locale(c.input);
        EXPECT_EQ(locale.identifier(), c.identifier) << c.input;
        EXPECT_EQ(locale.languageCode(), c.language) << c.input;
        EXPECT_EQ(locale.countryCode(), c.country) << c.input;
    }
}

TEST_F(LocaleEnvironment, PreferredLanguagesComeFromLanguageListThenLocale)
{
    ::setenv("LANGUAGE", "tr_TR:en::x/y", 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"tr", "en", "de"}));
    EXPECT_EQ(Locale::current().identifier(), "de_DE");

    ::setenv("LC_ALL", "fr_CA.UTF-8", 1);
    EXPECT_EQ(Locale::current().identifier(), "fr_CA");
}

TEST_F(LocaleEnvironment, FallsBackToEnglish)
{
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"en"});
    EXPECT_EQ(Locale::current().identifier(), "en_US");
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "POSIX", 1);
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"en"});
    EXPECT_EQ(Locale::current().languageCode(), "en");
}

} // namespace
