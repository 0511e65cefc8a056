// The web build's WAV reader, built here natively, on the same table as the desktop's reader.
#include "engine/audio/wav_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "support/wav_fixtures.h"

namespace {

namespace fs = std::filesystem;

// The name depends on the process id alone, so two of these alive at once in one program would
// share a directory, and the first to end would delete it for both.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("bd_webwav_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

TEST(WebWavFile, FormatsComeOutAsTheDesktopReadsThem) {
  TempDir dir;
  for (const engine::testing::WavCase& c : engine::testing::wavCases()) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same file, so the reader has to be done with it before the next
    // turn.
    engine::testing::writeWavFile(dir.path / "case.wav", c.layout);
    const engine::WavSamples wav = engine::readWavFile(dir.path / "case.wav", "case.wav");
    EXPECT_EQ(wav.channels, c.channels);
    EXPECT_EQ(wav.rate, c.layout.rate);
    // The size counts single values, not frames: the stereo case has 6 for 3 frames. ASSERT leaves
    // the test on a mismatch, which keeps the loop below from indexing past the end.
    ASSERT_EQ(wav.samples.size(), c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(wav.samples[i], c.samples[i], c.tolerance) << "sample " << i;
  }
}

TEST(WebWavFile, WhatItCannotReadIsNamed) {
  TempDir dir;
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir.path / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  using engine::testing::wavBytes;
  using engine::testing::wavLayout;
  const std::vector<uint8_t> pcm = engine::testing::le16({1, 2, 3, 4, 5, 6});
  write("text.wav", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '!'});
  std::vector<uint8_t> cut = wavBytes(wavLayout(1, 1, 22050, 16, pcm));
  // The RIFF header takes 12 bytes and the chunk header 8, so 24 bytes leave 4 of the format's 16.
  cut.resize(24);
  write("cut.wav", cut);
  std::vector<uint8_t> noData = wavBytes(wavLayout(1, 1, 22050, 16, {}));
  // With no samples the file ends in the data chunk's 8-byte header; dropping it leaves 36 bytes
  // with the format chunk whole.
  noData.resize(noData.size() - 8);
  write("nodata.wav", noData);
  write("adpcm.wav", wavBytes(wavLayout(2, 1, 22050, 4, pcm)));
  // Six 16-bit values make exactly one frame of six channels, so the data size itself is
  // consistent.
  write("six.wav", wavBytes(wavLayout(1, 6, 22050, 16, pcm)));
  write("norate.wav", wavBytes(wavLayout(1, 1, 0, 16, pcm)));
  struct Case {
    const char* file;
    const char* says;
  };
  // The first file is never written, which is what makes opening it fail.
  for (const Case& c : std::vector<Case>{{"missing.wav", "cannot open"},
                                         {"text.wav", "not a readable WAV file"},
                                         {"cut.wav", "no format chunk"},
                                         {"nodata.wav", "no data chunk"},
                                         {"adpcm.wav", "unsupported sample format: format 2"},
                                         {"six.wav", "6 channels"},
                                         {"norate.wav", "no sample rate"}}) {
    SCOPED_TRACE(c.file);
    try {
      // The second argument is the name for messages and differs from the path opened, so the
      // check below shows which of the two the error uses.
      engine::readWavFile(dir.path / c.file, std::string("content/sounds/") + c.file);
      ADD_FAILURE() << "read without an error";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match at the very start alone, so this tests for a
      // prefix.
      EXPECT_EQ(what.rfind(std::string("content/sounds/") + c.file + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

}  // namespace
