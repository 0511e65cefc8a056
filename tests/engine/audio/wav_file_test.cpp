#include "engine/audio/wav_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "support/wav_fixtures.h"

namespace {

namespace fs = std::filesystem;

// The desktop's reader on the shared table; the web build's reader is held to the same one
// (tests/web_seams), so a sound loads alike in both.
TEST(WavFile, FormatsComeOutAsSixteenBitSamples) {
  const fs::path dir = fs::temp_directory_path() / ("bd_wav_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const engine::testing::WavCase& c : engine::testing::wavCases()) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir / "case.wav";
    engine::testing::writeWavFile(file, c.layout);
    const engine::WavSamples wav = engine::readWavFile(file, "case.wav");
    EXPECT_EQ(wav.channels, c.channels);
    EXPECT_EQ(wav.rate, c.layout.rate);
    ASSERT_EQ(wav.samples.size(), c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(wav.samples[i], c.samples[i], c.tolerance) << "sample " << i;
  }
  fs::remove_all(dir);
}

}  // namespace
