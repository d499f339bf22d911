// Language names through Kormo::Utils' enumeration parsing: case is ignored, and an unknown
// name falls back to the default.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "engine/testing/harness.h"
#include "framework/localization/languages.h"
#include "framework/utility/utils.h"

namespace {

using Language = Languages::Language;

namespace Utils = Kormo::Utils;

// The whole text has to match a name, so the trailing blank in "russian " leads to the default,
// and so does the number "30". "none" names a real member and therefore gives None, not the
// English default.
TEST(LanguageNamesTest, ToEnumIgnoresCaseAndFallsBack) {
    Engine::Testing::Harness harness;
    struct Case {
        std::string_view text;
        Language expected;
    };
    for (const Case& c : {Case{"russian", Language::Russian}, Case{"GERMAN", Language::German},
                          Case{"English", Language::English}, Case{"serbocroatian", Language::SerboCroatian},
                          Case{"taiwanese", Language::Taiwanese}, Case{"none", Language::None},
                          Case{"klingon", Language::English}, Case{"", Language::English},
                          Case{"russian ", Language::English}, Case{"30", Language::English}}) {
        EXPECT_EQ(Utils::ToEnum(c.text, Language::English), c.expected) << "text \"" << c.text << "\"";
    }
    std::set<std::string> names;
    // Add stores the member's name as the enumeration spells it, in contrast to the parsing above,
    // which accepts any case.
    Utils::Add(names, Language::German);
    EXPECT_EQ(names, std::set<std::string>{"German"});
}

}  // namespace
