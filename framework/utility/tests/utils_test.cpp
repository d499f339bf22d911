// Kormo::Utils: filtered picks and their fall-back, shuffles, character references, and the
// binary-date time stamps in the preferences.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>

#include "engine/core/prefs.h"
#include "engine/testing/harness.h"
#include "framework/utility/utils.h"

namespace {

namespace Utils = Kormo::Utils;
using std::chrono::system_clock;

// Checks the Kormo::Utils helpers: picks and shuffles over small lists, text conversions, and time
// stamps written to the preferences and read back. The fixture points the preferences at a
// temporary directory of its own before each test and removes it afterwards, so stored keys go to
// a scratch file. Tests of picks replay Engine::Random from a seed, and the time stamp test puts
// its own clock in place. The HTML, binary-date and query-value tests need no engine state and run
// without the fixture.
class UtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture don't share a preferences
        // file.
        dir = std::filesystem::temp_directory_path() /
              ("utils_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        Engine::PlayerPrefs::SetFilePath(dir / "preferences.json");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Engine::Testing::Harness harness;
    std::filesystem::path dir;
};

TEST_F(UtilsTest, EmptyListsFailWithTheirDocumentedErrors) {
    const std::vector<int> empty;
    EXPECT_THROW(Utils::GetRandomElement(empty), std::out_of_range);
    // The message is compared too, which EXPECT_THROW can't do, so the exception is caught by
    // hand.
    try {
        Utils::GetRandomElement(empty, [](int) { return true; });
        FAIL() << "a filtered pick from an empty list must throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Get Random Element from empty list");
    }
    EXPECT_THROW(Utils::GetRandomIndex(empty, [](int) { return true; }), std::invalid_argument);
}

TEST_F(UtilsTest, FilteredPickTakesTheFirstAcceptedGoingForwardOrFallsBackToTheStart) {
    const std::vector<int> list{10, 11, 12, 13, 14};
    // The same seed is set before each draw, so the start index drawn here is the one the pick
    // under test draws inside.
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        Engine::Random::InitState(seed);
        const int start = Engine::Random::Range(0, 5);
        Engine::Random::InitState(seed);
        EXPECT_EQ(Utils::GetRandomElement(list, [](int) { return false; }), list[start])
            << "a filter that refuses all must give the element at the random start";
        Engine::Random::InitState(seed);
        // Indices 0 and 3 hold the accepted values 10 and 13. Starts 1 and 2 go forward to 3,
        // start 4 wraps round to 0, and starts 0 and 3 are accepted at once.
        const int expected = (start == 1 || start == 2) ? 3 : (start == 4 || start == 0) ? 0 : start;
        EXPECT_EQ(Utils::GetRandomIndex(list, [](int v) { return v == 10 || v == 13; }), expected)
            << "from start " << start << " the first accepted index going forward with wrap-around";
    }
}

TEST_F(UtilsTest, PlainPickReachesEveryIndexIncludingTheLast) {
    const std::vector<int> list{0, 1, 2};
    std::set<int> seen;
    // With three elements, the chance that 200 uniform draws miss a given one is (2/3)^200, which
    // is practically nil.
    for (int i = 0; i < 200; ++i) seen.insert(Utils::GetRandomElement(list));
    EXPECT_EQ(seen.size(), 3u) << "a uniform pick must reach every element";
}

TEST_F(UtilsTest, ShuffleThisIsUnbiasedOverAllPermutations) {
    // With indices drawn up to and including n - 1 every permutation of three is reachable;
    // drawing below n - 1 (Sattolo) reaches only the two cyclic ones.
    std::map<std::vector<int>, int> counts;
    // 6000 shuffles over six permutations give 1000 expected for each. The standard deviation is
    // about 29, so the tolerance of 150 is roughly five of them.
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> v{0, 1, 2};
        Utils::ShuffleThis(v);
        ++counts[v];
    }
    EXPECT_EQ(counts.size(), 6u) << "all six permutations must occur";
    for (const auto& [perm, count] : counts)
        EXPECT_NEAR(count, 1000, 150) << "permutations must be equally likely";
}

TEST_F(UtilsTest, ShuffleWithCopyLeavesTheListPassedIn) {
    std::vector<int> list(20);
    std::iota(list.begin(), list.end(), 0);
    const std::vector<int> original = list;
    std::vector<int> shuffled = Utils::Shuffle(list, true);
    EXPECT_EQ(list, original) << "create_copy must not touch the list passed in";
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), original.begin()));
    // A uniform shuffle gives back the same order once in 20! times, so equality here means that
    // nothing was shuffled.
    EXPECT_NE(shuffled, original) << "twenty elements should not come back in order";

    // This takes the std::array overload, and the shuffle loop doesn't run because it needs n >=
    // 2.
    std::array<int, 1> single{7};
    EXPECT_EQ(Utils::Shuffle(single, false)[0], 7) << "fewer than two elements stay";
}

TEST_F(UtilsTest, ConvertToStringListsIndexAndElement) {
    EXPECT_EQ(Utils::ConvertToString(std::vector<int>{4, 5}), "Length = 2\n0:\t4\n1:\t5\n");
}

TEST_F(UtilsTest, CalcMultiplierIsZeroForZeroDuration) {
    // |0.25 - 1| / 0.5 = 1.5; the result is positive although the target lies below the current
    // value.
    EXPECT_FLOAT_EQ(Utils::CalcMultiplier(1.f, 0.25f, 0.5f), 1.5f);
    EXPECT_FLOAT_EQ(Utils::CalcMultiplier(1.f, 0.25f, 0.f), 0.f);
    // The difference (3, 4, 0) has length 5, and 5 / 2 = 2.5.
    EXPECT_FLOAT_EQ(Utils::CalcMultiplier(Engine::Vector3{0, 0, 0}, Engine::Vector3{3, 4, 0}, 2.f), 2.5f);
    EXPECT_FLOAT_EQ(Utils::CalcMultiplier(Engine::Vector3{0, 0, 0}, Engine::Vector3{3, 4, 0}, 0.f), 0.f);
}

TEST(UtilsUnencodeHtml, DecodesReferencesAndKeepsIncompleteOnes) {
    struct Case {
        std::string_view in, out;
    };
    // The cases cover decimal, hexadecimal and named references, UTF-8 results of one, two and
    // four bytes, and input that must stay as written. In "&#39 then &#40;" the first "&" finds
    // the semicolon of the second reference, is refused and copied, and the second one is still
    // decoded.
    for (const Case& c : {
             Case{"Kid&#39;s", "Kid's"},
             Case{"a&#98;c&#x64;e", "abcde"},
             Case{"&#X41;&#65;", "AA"},
             Case{"Tom &amp; Jerry &lt;3&gt; &quot;x&quot; &apos;", "Tom & Jerry <3> \"x\" '"},
             Case{"caf&#233;", "caf\xC3\xA9"},
             Case{"&#x1F600;", "\xF0\x9F\x98\x80"},
             Case{"no end &#39 here", "no end &#39 here"},
             Case{"&#39 then &#40;", "&#39 then ("},
             Case{"&#;&#x;&#abc;&#0;&#xD800;&#x110000;", "&#;&#x;&#abc;&#0;&#xD800;&#x110000;"},
             Case{"&#99999999999;", "&#99999999999;"},
             Case{"&unknown; & alone", "&unknown; & alone"},
             Case{"trailing &", "trailing &"},
         }) {
        EXPECT_EQ(Utils::UnencodeHtml(c.in), c.out) << "input \"" << c.in << "\"";
    }
}

TEST(UtilsBinaryDate, RoundTripsAndRejectsOutOfRange) {
    const auto instant = system_clock::time_point{std::chrono::seconds{1709294400}};  // 2024-03-01 12:00 UTC
    const std::int64_t binary = Utils::ToBinaryDate(instant);
    // 1709294400 s are 17092944000000000 ticks; adding the 621355968000000000 ticks up to 1970
    // gives 638448912000000000. The top bit makes the signed value negative.
    EXPECT_EQ(binary, -8584923124854775808LL) << "local kind bit set over 638448912000000000 ticks";
    EXPECT_EQ(Utils::UtcTicksFromBinaryDate(binary), 638448912000000000LL);
    EXPECT_EQ(Utils::UtcTicksFromBinaryDate(638448912000000000LL | 0x4000000000000000LL),
              638448912000000000LL)
        << "a UTC-kind value reads as its ticks";
    // The ticks are one more than the last valid tick of year 9999.
    EXPECT_FALSE(Utils::UtcTicksFromBinaryDate(0x4000000000000000LL | 3'155'378'976'000'000'000LL))
        << "ticks past year 9999 are no date";
}

TEST_F(UtilsTest, TimeStampIsTheBinaryDateAsSignedDecimalText) {
    system_clock::time_point now{std::chrono::seconds{1709294400}};
    // The clock captures `now` by reference, so each later change of `now` moves the time the
    // helpers see.
    Utils::SetClockForTests([&] { return now; });
    Utils::SetCurrentTimeToPref("MainManifestLastTime");
    EXPECT_EQ(Engine::PlayerPrefs::GetString("MainManifestLastTime"), "-8584923124854775808");

    EXPECT_FALSE(Utils::HasTimePassed("MainManifestLastTime", 0, true)) << "same instant is not later";
    now += std::chrono::milliseconds(1);
    EXPECT_TRUE(Utils::HasTimePassed("MainManifestLastTime", 0, false)) << "once the clock advanced";
    now += std::chrono::hours(24);
    // One day and one millisecond have passed by now: less than two days, but more than one.
    EXPECT_FALSE(Utils::HasTimePassed("MainManifestLastTime", 2, true));
    EXPECT_TRUE(Utils::HasTimePassed("MainManifestLastTime", 1, false)) << "a day and a millisecond later";
    harness.StepFrames(1);
    EXPECT_TRUE(std::filesystem::exists(dir / "preferences.json")) << "the save is batched to the next frame";
}

TEST_F(UtilsTest, HasTimePassedGivesTheDefaultForMissingOrUnreadableStamps) {
    struct Case {
        const char* stored;  // null: the key is not set
    };
    // The stored texts are a missing key, an empty one, plain words, digits with a trailing
    // letter, and a number too large for 64 signed bits.
    for (const Case& c :
         {Case{nullptr}, Case{""}, Case{"yesterday"}, Case{"12x"}, Case{"99999999999999999999"}}) {
        // Deleting the key first keeps the former case's text out of the null case.
        Engine::PlayerPrefs::DeleteKey("LastPageAdTaregetUpdaeTime");
        if (c.stored) Engine::PlayerPrefs::SetString("LastPageAdTaregetUpdaeTime", c.stored);
        // Trying both defaults shows that the answer is the default itself and not a fixed result.
        for (bool def : {true, false})
            EXPECT_EQ(Utils::HasTimePassed("LastPageAdTaregetUpdaeTime", 1, def), def)
                << "stored \"" << (c.stored ? c.stored : "<missing>") << "\" must give the default";
    }
}

TEST(UtilsEncodeQueryValue, KeepsUnreservedBytesAndEncodesTheRest) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    // The two bytes of "\xc3\xa9" are encoded one by one, which also covers bytes that are
    // negative as a signed char.
    for (const Case c :
         {Case{"com.kormo.professions", "com.kormo.professions"}, Case{"a-b_c.d~e", "a-b_c.d~e"},
          Case{"https://x.y/?a=1&b=2", "https%3A%2F%2Fx.y%2F%3Fa%3D1%26b%3D2"},
          Case{"two words", "two%20words"}, Case{"\xc3\xa9", "%C3%A9"}, Case{"", ""}})
        EXPECT_EQ(Kormo::Utils::EncodeQueryValue(c.text), c.encoded) << c.text;
}

}  // namespace
