#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/audio/audio.h"
#include "engine/data/content.h"
#include "support/wav_fixtures.h"

using namespace engine;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

void writeWav(const fs::path& file, int channels, int rate, int bitsPerSample, const std::vector<uint8_t>& data) {
  engine::testing::writeWavFile(file, engine::testing::wavLayout(1, channels, rate, bitsPerSample, data));
}

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("bd_audio_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

// Every sound the generator makes, as committed: short mono 16-bit clips the game can load by name.
TEST(AudioClip, GeneratedSoundsLoadByNameOnce) {
  for (const char* name : {"hit", "step", "click", "coin", "win", "fail", "whoosh", "punch_heavy"}) {
    SCOPED_TRACE(name);
    const AudioClip& clip = AudioClip::get(name);
    EXPECT_EQ(clip.name(), name);
    EXPECT_EQ(clip.rate(), 22050);
    EXPECT_EQ(clip.channels(), 1);
    EXPECT_GT(clip.length(), 0.03);
    EXPECT_LT(clip.length(), 0.6);
    // The generator writes the plain 44-byte header, so the file's size tells how many frames
    // it holds: every sample decoded, none invented.
    const auto bytes = fs::file_size(content::root() / "sounds" / (std::string(name) + ".wav"));
    EXPECT_EQ(clip.frameCount(), (bytes - 44) / 2);
    EXPECT_NEAR(clip.length(), static_cast<double>(clip.frameCount()) / 22050.0, 1e-12);
    EXPECT_TRUE(AudioClip::isLoaded(name));
    EXPECT_EQ(&AudioClip::get(name), &clip) << "a clip is decoded once and shared";
  }
}

// 8-bit unsigned stereo at 11025 Hz comes out as 16-bit signed stereo at the same rate, with the
// right number of frames: the length of a clip is frames over rate, whatever the sample format.
TEST(AudioClip, OtherSampleFormatsBecomeSixteenBit) {
  TempDir dir;
  std::vector<uint8_t> data;
  for (int f = 0; f < 2205; ++f) {
    data.push_back(255);  // left: full positive
    data.push_back(0);    // right: full negative
  }
  writeWav(dir.path / "u8.wav", 2, 11025, 8, data);
  auto clip = AudioClip::loadFile(dir.path / "u8.wav", "u8");
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->rate(), 11025);
  EXPECT_EQ(clip->frameCount(), 2205u);
  EXPECT_NEAR(clip->length(), 0.2, 1e-9);
  ASSERT_EQ(clip->samples().size(), 4410u);
  EXPECT_GT(clip->samples()[0], 32000);
  EXPECT_LT(clip->samples()[1], -32000);
}

TEST(AudioClip, BadFilesAndNamesAreClearErrors) {
  TempDir dir;
  { std::ofstream(dir.path / "text.wav") << "this is not a sound"; }
  std::vector<uint8_t> pcm(400, 0);
  writeWav(dir.path / "whole.wav", 1, 22050, 16, pcm);
  {
    // A header that promises more than the file holds.
    std::ifstream in(dir.path / "whole.wav", std::ios::binary);
    std::vector<char> bytes(24);
    in.read(bytes.data(), 24);
    std::ofstream(dir.path / "cut.wav", std::ios::binary).write(bytes.data(), 24);
  }
  fs::create_directories(dir.path / "folder.wav");

  struct Case {
    const char* what;
    std::function<void()> load;
    std::vector<std::string> mentions;
  };
  const std::vector<Case> cases = {
      {"missing clip", [] { AudioClip::get("no_such_clip"); }, {"content/sounds/no_such_clip.wav", "no such file"}},
      {"not a WAV", [&] { AudioClip::loadFile(dir.path / "text.wav", "text"); }, {"text.wav", "not a readable WAV"}},
      {"cut short", [&] { AudioClip::loadFile(dir.path / "cut.wav", "cut"); }, {"cut.wav", "not a readable WAV"}},
      {"a folder", [&] { AudioClip::loadFile(dir.path / "folder.wav", "folder"); }, {"folder.wav", "not a file"}},
      {"shown name", [&] { AudioClip::loadFile(dir.path / "text.wav", "t", "content/sounds/t.wav"); }, {"content/sounds/t.wav:"}},
      {"climbs out", [] { AudioClip::get("../sounds/hit"); }, {"\"../sounds/hit\"", "file stem"}},
      {"has a folder", [] { AudioClip::get("sub/hit"); }, {"\"sub/hit\"", "file stem"}},
      {"hidden", [] { AudioClip::get(".hit"); }, {"\".hit\"", "file stem"}},
      {"empty", [] { AudioClip::get(""); }, {"\"\"", "file stem"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.load();
      ADD_FAILURE() << "loaded without an error";
    } catch (const std::runtime_error& e) {
      for (const std::string& m : c.mentions) EXPECT_THAT(e.what(), HasSubstr(m));
    }
  }
  EXPECT_FALSE(AudioClip::isLoaded("no_such_clip")) << "a failed load is not cached";
}

// A clip field reads a name, plain or wrapped; a bad one fails with the content file and JSON path.
TEST(AudioClip, ClipFieldsReadNamesAndReportBadOnes) {
  const AudioClip* hit = &AudioClip::get("hit");
  struct Case {
    Json json;
    const AudioClip* expected;
    const char* error;  // null when the read must succeed
  };
  const std::vector<Case> cases = {
      {"hit", hit, nullptr},
      {{{"clip", "hit"}}, hit, nullptr},
      {nullptr, nullptr, nullptr},
      {5, nullptr, "expected a clip name, {\"clip\": name} or null, got a number"},
      {{{"name", "hit"}}, nullptr, "without a lone \"clip\" key"},
      {{{"clip", 3}}, nullptr, "got a number"},
      {"hitt", nullptr, "content/templates/t.json: /clip: content/sounds/hitt.wav: no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json.dump());
    LoadContext ctx("content/templates/t.json");
    LoadContext::Step step(ctx, "clip");
    const AudioClip* out = &AudioClip::get("step");
    if (!c.error) {
      FieldCodec<const AudioClip*>::read(c.json, out, ctx);
      EXPECT_EQ(out, c.expected);
    } else {
      try {
        FieldCodec<const AudioClip*>::read(c.json, out, ctx);
        ADD_FAILURE() << "read without an error";
      } catch (const ContentError& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.error));
      }
    }
  }
}
