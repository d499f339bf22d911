// Audio clips from WAV files: decoded values, frame counts and lengths, folders, bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/clip.h"
#include "engine/audio/tests/wav_test_file.h"
#include "engine/testing/harness.h"

namespace {

using Engine::AudioClip;

// Writes real files into a temporary folder, loads them, and compares the clips or the logged
// errors. SetUp makes a folder named after the running test and TearDown deletes it with its
// contents, so tests of one run do not see each other's files. The harness gives the tests the log
// to search.
class AudioClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kormo-clip-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    Engine::Testing::Harness harness;
    std::filesystem::path dir_;
};

TEST_F(AudioClipTest, DecodesSixteenBitPcmToFloatFrames) {
    struct Case {
        int frequency;
        int channels;
        std::size_t frames;
        float length;
    };
    for (const Case c : {Case{8000, 1, 800, 0.1f}, Case{22050, 2, 11025, 0.5f}}) {
        // The vector holds values, not frames: 800 mono frames need 800, but 11025 stereo frames
        // need 22050. Expected lengths are frames over frequency: 800 / 8000 = 0.1 and 11025 /
        // 22050 = 0.5.
        std::vector<std::int16_t> samples(c.frames * static_cast<std::size_t>(c.channels), 0);
        // Divided by 32768, these two values become 0.5 and -1.0. In stereo they are both channels
        // of the first frame, in mono the first two frames.
        samples[0] = 16384;
        samples[1] = -32768;
        const auto file = dir_ / ("Tone" + std::to_string(c.channels) + ".wav");
        Engine::Testing::WriteWav16(file, c.frequency, c.channels, samples);

        auto clip = AudioClip::Load(file);
        ASSERT_NE(clip, nullptr) << harness.LogText();
        EXPECT_EQ(clip->name(), "Tone" + std::to_string(c.channels)) << "named by the file without extension";
        EXPECT_EQ(clip->frequency(), c.frequency);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->samples(), c.frames) << "samples count frames, not values";
        EXPECT_FLOAT_EQ(clip->length(), c.length);
        ASSERT_EQ(clip->data().size(), samples.size());
        EXPECT_NEAR(clip->data()[0], 0.5f, 1e-4f);
        EXPECT_NEAR(clip->data()[1], -1.0f, 1e-4f);
    }
}

TEST_F(AudioClipTest, UnreadableFilesGiveNoClipAndAreLogged) {
    std::ofstream(dir_ / "garbage.wav") << "not a wave file at all";
    for (const char* name : {"missing.wav", "garbage.wav"}) {
        harness.ClearLog();
        EXPECT_EQ(AudioClip::Load(dir_ / name), nullptr) << name;
        EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, name)) << harness.LogText();
    }
}

TEST_F(AudioClipTest, FolderLoadsWaveFilesSortedAndSkipsTheRest) {
    Engine::Testing::WriteSilentWav(dir_ / "b.wav");
    // Written after b.wav yet expected first, and its upper-case extension must still be accepted.
    Engine::Testing::WriteSilentWav(dir_ / "A.WAV");
    // A valid file, but one level down: the expected count of two holds only if subfolders are not
    // searched.
    Engine::Testing::WriteSilentWav(dir_ / "sub" / "nested.wav");
    std::ofstream(dir_ / "notes.txt") << "x";
    std::ofstream(dir_ / "broken.wav") << "x";

    auto clips = AudioClip::LoadFolder(dir_);
    ASSERT_EQ(clips.size(), 2u) << harness.LogText();
    EXPECT_EQ(clips[0]->name(), "A");
    EXPECT_EQ(clips[1]->name(), "b");
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "broken.wav"));
    EXPECT_TRUE(AudioClip::LoadFolder(dir_ / "absent").empty());
}

}  // namespace
