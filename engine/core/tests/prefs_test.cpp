// PlayerPrefs: typed round trips through the file, recovery from a corrupt file, saves
// that are cut off, and the rule that an unchanged store is not written again.
#include "engine/core/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "engine/core/log.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, PlayerPrefs::Value, std::less<>>;

// Checks that stored preferences survive a restart, a damaged file and a save that fails. The
// fixture gives each test a temporary folder; tests change the store through the static
// PlayerPrefs calls, save, and use Reloaded to drop the memory and read the file again. Store,
// path and log capture are shared by the whole process, so they are set up and put back around
// each test. Some tests go past the store and read or write the raw bytes, to plant a broken file
// or to see that an old one is unchanged.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. Binary mode keeps the bytes exactly as given, also those that are
// not valid UTF-8.
void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Floats compare by bits (NaN equals NaN, -0 differs from 0).
bool SameEntries(const Entries& a, const Entries& b) {
    if (a.size() != b.size()) return false;
    // Both maps are sorted by key and equally large, so walking them in step pairs up equal keys,
    // and ib needs no end check of its own.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        // The index tells the type, so an int 1 and a float 1 differ. Once the types agree, fb is
        // set whenever fa is, which allows reading both below.
        if (ia->first != ib->first || ia->second.index() != ib->second.index()) return false;
        const float* fa = std::get_if<float>(&ia->second);
        const float* fb = std::get_if<float>(&ib->second);
        if (fa ? std::bit_cast<std::uint32_t>(*fa) != std::bit_cast<std::uint32_t>(*fb)
               : ia->second != ib->second) {
            return false;
        }
    }
    return true;
}

int ErrorCount() {
    int errors = 0;
    // The comparison adds 1 or 0. Just the entries captured since the last ClearCaptured are
    // counted.
    for (const LogEntry& entry : Log::Captured()) errors += entry.level == LogLevel::Error;
    return errors;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs a writable string: it replaces the six X in place, and pattern then holds
        // the path of the new folder.
        std::string pattern = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / PlayerPrefs::FileName;
        // Drops what an earlier test left in memory before the path of this test is set.
        PlayerPrefs::Reset();
        PlayerPrefs::SetFilePath(file);
        // Errors provoked by the tests stay off the screen and are captured for ErrorCount
        // instead.
        Log::SetEchoToStderr(false);
        Log::SetCapture(true);
        Log::ClearCaptured();
    }
    void TearDown() override {
        PlayerPrefs::Reset();
        Log::SetCapture(false);
        Log::ClearCaptured();
        Log::SetEchoToStderr(true);
        fs::remove_all(dir);
    }
    // What a fresh start of the game would see in the file.
    Entries Reloaded() {
        // The memory goes first, so whatever the store holds after Load comes from the file.
        // Changes that were not saved are lost here.
        PlayerPrefs::Reset();
        PlayerPrefs::SetFilePath(file);
        EXPECT_TRUE(PlayerPrefs::Load());
        return PlayerPrefs::Entries();
    }

    fs::path dir;
    fs::path file;
};

TEST_F(PrefsTest, EveryTypeRoundTripsThroughTheFile) {
    const float inf = std::numeric_limits<float>::infinity();
    // Values at the edges of each type. Several strings are not valid UTF-8, which JSON text
    // cannot carry as it stands, yet they must come back byte for byte. The one with a nul passes
    // its length of 3, because a plain C string would end after the a. An empty key and a key
    // outside ASCII are allowed too.
    const Entries entries = {
        {"int.zero", 0},
        {"int.min", INT_MIN},
        {"int.max", INT_MAX},
        {"float.half", 0.5f},
        {"float.third", 1.f / 3},
        {"float.negative-zero", -0.f},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.denormal", std::numeric_limits<float>::denorm_min()},
        {"float.inf", inf},
        {"float.-inf", -inf},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"string.empty", std::string()},
        {"string.utf8", std::string("\xc3\xa9t\xc3\xa9 \xf0\x9f\x90\xb1")},
        {"string.json", std::string("\"quoted\" \\ back\nslash\t{}")},
        {"string.nul", std::string("a\0b", 3)},
        {"string.invalid-utf8", std::string("\xff\xfe\x80 x \xc0\xaf")},
        {"string.surrogate", std::string("\xed\xa0\x80")},
        {"string.overlong", std::string("\xc0\xaf")},
        {"string.above-unicode", std::string("\xf4\x90\x80\x80")},
        {"string.cut-short", std::string("ok \xe2\x82")},
        {"", 7},
        {"\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87", std::string("key in Cyrillic")},
    };
    for (const auto& [key, value] : entries) {
        if (const int* i = std::get_if<int>(&value)) {
            PlayerPrefs::SetInt(key, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            PlayerPrefs::SetFloat(key, *f);
        } else {
            PlayerPrefs::SetString(key, std::get<std::string>(value));
        }
    }
    // Checks the memory before the save, so a failure further down points to the file and not to
    // the setters.
    ASSERT_TRUE(SameEntries(PlayerPrefs::Entries(), entries));
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(SameEntries(Reloaded(), entries));
    EXPECT_EQ(PlayerPrefs::GetInt("int.min"), INT_MIN);
    EXPECT_EQ(PlayerPrefs::GetString("string.nul"), std::string("a\0b", 3));
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(PrefsTest, GettersGiveTheDefaultForAnotherTypeOrMissingKey) {
    PlayerPrefs::SetInt("int", 3);
    PlayerPrefs::SetFloat("float", 1.5f);
    PlayerPrefs::SetString("string", "text");
    // Two of the three keys exist with another type. Nothing is converted: the float 1.5 is not
    // read as 1, and the default comes back.
    for (const char* key : {"float", "string", "missing"}) EXPECT_EQ(PlayerPrefs::GetInt(key, -9), -9) << key;
    for (const char* key : {"int", "string", "missing"})
        EXPECT_EQ(PlayerPrefs::GetFloat(key, 2.5f), 2.5f) << key;
    for (const char* key : {"int", "float", "missing"})
        EXPECT_EQ(PlayerPrefs::GetString(key, "d"), "d") << key;
    EXPECT_EQ(PlayerPrefs::GetInt("int", -9), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing"), 0.f);

    // Setting a key with another type replaces the entry; the int 3 is not kept beside the string.
    PlayerPrefs::SetString("int", "now a string");
    EXPECT_EQ(PlayerPrefs::GetInt("int", -9), -9);
    EXPECT_EQ(PlayerPrefs::GetString("int"), "now a string");
}

TEST_F(PrefsTest, KeyThatIsNotUtf8IsRefusedAndLogged) {
    // The byte 0xff does not occur in UTF-8. A string value may hold it, but a key may not, so
    // nothing is stored and one error is logged.
    PlayerPrefs::SetInt("bad\xff", 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("bad\xff"));
    EXPECT_TRUE(PlayerPrefs::Entries().empty());
    EXPECT_EQ(ErrorCount(), 1);
}

TEST_F(PrefsTest, DeletionsAreSaved) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::DeleteKey("a");
    PlayerPrefs::DeleteKey("never set");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_TRUE(PlayerPrefs::HasKey("b"));
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(SameEntries(Reloaded(), {{"b", 2}}));

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    // An empty store must be written as well, or b would come back at the next start.
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(Reloaded().empty());
}

TEST_F(PrefsTest, MissingFileIsAnEmptyStoreAndSaveCreatesItsFolders) {
    // Neither folder exists yet. Load must leave it that way, and Save has to create both.
    file = dir / "not" / "yet" / PlayerPrefs::FileName;
    PlayerPrefs::SetFilePath(file);
    EXPECT_TRUE(PlayerPrefs::Load());
    EXPECT_TRUE(PlayerPrefs::Entries().empty());
    EXPECT_FALSE(fs::exists(file.parent_path()));

    PlayerPrefs::SetInt("a", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_TRUE(SameEntries(Reloaded(), {{"a", 1}}));
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(PrefsTest, CorruptFileIsKeptAsideAndReplacedByAnEmptyStore) {
    // One text for each way a file can be wrong: cut off or no JSON, a missing or unknown version,
    // extra keys, a wrong container or type name, a value that does not fit its type, and raw
    // bytes that are not UTF-8. 3000000000 lies past the largest int, 2147483647, and 1e39 past
    // the largest float, about 3.4e38.
    const std::string corrupt[] = {
        "",
        "not json",
        R"({"version":1,"entries":{"a":{"t":"int","v":1}})",
        R"({"version":2,"entries":{}})",
        R"({"entries":{}})",
        R"({"version":1,"entries":{},"extra":0})",
        R"({"version":1,"entries":[]})",
        R"({"version":1,"entries":{"a":{"t":"bool","v":true}}})",
        R"({"version":1,"entries":{"a":{"t":"int","v":3000000000}}})",
        R"({"version":1,"entries":{"a":{"t":"int","v":-3000000000}}})",
        R"({"version":1,"entries":{"a":{"t":"int","v":1.5}}})",
        R"({"version":1,"entries":{"a":{"t":"float","v":1e39}}})",
        R"({"version":1,"entries":{"a":{"t":"float","v":"big"}}})",
        R"({"version":1,"entries":{"a":{"t":"string","v":1}}})",
        R"({"version":1,"entries":{"a":{"t":"bytes","v":"abc"}}})",
        R"({"version":1,"entries":{"a":{"t":"bytes","v":"zz"}}})",
        R"({"version":1,"entries":{"a":{"t":"int","v":1,"w":2}}})",
        "{\"version\":1,\"entries\":{\"a\":{\"t\":\"string\",\"v\":\"\xff\"}}}",
    };
    for (std::size_t i = 0; i < std::size(corrupt); ++i) {
        SCOPED_TRACE(corrupt[i]);
        WriteBytes(file, corrupt[i]);
        // Puts a value in memory, so the empty store below shows that a failed Load also drops
        // what was there before.
        PlayerPrefs::SetInt("unsaved", 1);
        Log::ClearCaptured();

        EXPECT_FALSE(PlayerPrefs::Load());
        EXPECT_TRUE(PlayerPrefs::Entries().empty());
        EXPECT_EQ(ErrorCount(), 1);
        EXPECT_FALSE(fs::exists(file));
        // Every earlier copy is still there with its own bytes.
        for (std::size_t k = 0; k <= i; ++k) {
            fs::path aside = file;
            // Copies are numbered from 1, and a new one must not overwrite an older one. In the
            // round with i = 2 the files .corrupt-1 to .corrupt-3 are all read again.
            aside += ".corrupt-" + std::to_string(k + 1);
            EXPECT_EQ(ReadBytes(aside), corrupt[k]) << aside;
        }

        // After a failed Load the store must be usable right away, and its next save must give a
        // file that loads.
        PlayerPrefs::SetInt("after", static_cast<int>(i));
        ASSERT_TRUE(PlayerPrefs::Save());
        EXPECT_TRUE(SameEntries(Reloaded(), {{"after", static_cast<int>(i)}}));
        // After the last round this frees the name for the directory created below.
        fs::remove(file);
    }

    // A file that cannot be read at all is kept aside the same way.
    fs::create_directory(file);
    EXPECT_FALSE(PlayerPrefs::Load());
    fs::path aside = file;
    // The numbering goes on after the 18 texts above, so the directory ends up as .corrupt-19.
    aside += ".corrupt-" + std::to_string(std::size(corrupt) + 1);
    EXPECT_TRUE(fs::is_directory(aside));
    PlayerPrefs::SetInt("a", 1);
    EXPECT_TRUE(PlayerPrefs::Save());
}

TEST_F(PrefsTest, FailedSaveKeepsTheOldFileAndTheChanges) {
    PlayerPrefs::SetInt("a", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    const std::string old = ReadBytes(file);

    PlayerPrefs::SetInt("a", 2);
    PlayerPrefs::SetString("b", std::string(100000, 'x'));
    fs::path temp;
    // The hook takes the place of the rename and reports failure, and temp notes where the new
    // data had been written. Save must then log one error, leave the old file as it was and delete
    // the temporary one.
    PlayerPrefs::SetRenameHookForTests([&](const fs::path& from, const fs::path&) {
        temp = from;
        return false;
    });
    Log::ClearCaptured();
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(ErrorCount(), 1);
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(temp.parent_path(), file.parent_path()) << "the rename must stay in one folder to be atomic";
    EXPECT_FALSE(fs::exists(temp));

    // A folder that cannot be made fails the save the same way.
    PlayerPrefs::SetRenameHookForTests(nullptr);
    // The parent of this path is a regular file, so no folder can be made there.
    PlayerPrefs::SetFilePath(file / "below-a-file.json");
    EXPECT_FALSE(PlayerPrefs::Save());
    // One error from each of the two failed saves since the log was cleared.
    EXPECT_EQ(ErrorCount(), 2);

    PlayerPrefs::SetFilePath(file);
    // The changes must still count as unsaved after two failures, since nothing is set again
    // before this save.
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(Reloaded().size(), 2u);
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
}

// A kill between writing the temporary file and renaming it leaves the temporary file
// behind; the next start drops it and keeps what the last whole save wrote.
TEST_F(PrefsTest, TemporaryFileLeftByAKilledSaveIsRemovedAtStart) {
    fs::path temp = file;
    temp += ".tmp";
    for (bool savedBefore : {true, false}) {
        PlayerPrefs::Reset();
        PlayerPrefs::SetFilePath(file);
        // The second round must start without any saved file, so the one from the first round is
        // removed.
        fs::remove(file);
        if (savedBefore) {
            PlayerPrefs::SetInt("level", 3);
            ASSERT_TRUE(PlayerPrefs::Save());
        }
        // Ends in the middle of a value, as a killed write would. Load must delete this file
        // without reporting it as corrupt, so level reads as 3 from the saved file, or as the
        // default -1 when there is none.
        WriteBytes(temp, R"({"version":1,"entries":{"level":{"t":"int","v":)");

        PlayerPrefs::Reset();
        PlayerPrefs::SetFilePath(file);
        EXPECT_TRUE(PlayerPrefs::Load()) << "saved before: " << savedBefore;
        EXPECT_FALSE(fs::exists(temp))
            << "the leftover stays after the start (saved before: " << savedBefore << ")";
        EXPECT_EQ(PlayerPrefs::GetInt("level", -1), savedBefore ? 3 : -1);
        EXPECT_EQ(ErrorCount(), 0);
    }
}

TEST_F(PrefsTest, WritesOnlyWhenSomethingChanged) {
    PlayerPrefs::SetInt("int", 1);
    PlayerPrefs::SetFloat("float", 0.f);
    PlayerPrefs::SetString("string", "s");
    ASSERT_TRUE(PlayerPrefs::Save());
    int writes = 0;
    // This hook does the real rename and counts it, so one rename stands for one write of the
    // file. It is set after the first save, which is therefore not counted.
    PlayerPrefs::SetRenameHookForTests([&writes](const fs::path& from, const fs::path& to) {
        ++writes;
        fs::rename(from, to);
        return true;
    });

    // The steps build on each other, so their order matters. "same value, other type" replaces the
    // int 2 with a string, and the second delete all finds nothing left to remove. -0 equals 0
    // under ==, yet it counts as a change because its bits differ.
    const struct {
        const char* what;
        void (*change)();
        bool writes;
    } steps[] = {
        {"nothing", [] {}, false},
        {"same int", [] { PlayerPrefs::SetInt("int", 1); }, false},
        {"same float", [] { PlayerPrefs::SetFloat("float", 0.f); }, false},
        {"same string", [] { PlayerPrefs::SetString("string", "s"); }, false},
        {"delete of a missing key", [] { PlayerPrefs::DeleteKey("missing"); }, false},
        {"load", [] { PlayerPrefs::Load(); }, false},
        {"new int", [] { PlayerPrefs::SetInt("int", 2); }, true},
        {"-0 over 0", [] { PlayerPrefs::SetFloat("float", -0.f); }, true},
        {"same value, other type", [] { PlayerPrefs::SetString("int", "2"); }, true},
        {"delete", [] { PlayerPrefs::DeleteKey("string"); }, true},
        {"delete all", [] { PlayerPrefs::DeleteAll(); }, true},
        {"delete all again", [] { PlayerPrefs::DeleteAll(); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        writes = 0;
        step.change();
        // Save also reports success when there was nothing to write.
        EXPECT_TRUE(PlayerPrefs::Save());
        EXPECT_EQ(writes, step.writes ? 1 : 0);
    }
}

TEST_F(PrefsTest, ThreadsMaySetAndSaveTogether) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, because the loop goes on changing it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                PlayerPrefs::SetInt("t" + std::to_string(t) + "." + std::to_string(i), i);
                // Saves at i = 0, 50, 100 and 150, which makes 16 saves in all while other threads
                // may be setting keys.
                if (i % 50 == 0) PlayerPrefs::Save();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Values set after the last save of a thread may not be in the file yet. This save adds them,
    // which gives 4 times 200 = 800 entries.
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(Reloaded().size(), 800u);
    EXPECT_EQ(PlayerPrefs::GetInt("t3.199"), 199);
}

}  // namespace
}  // namespace Engine
