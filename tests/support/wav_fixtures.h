#pragma once
// Small WAV files written byte by byte (so a test never reads back what a loader itself wrote),
// and a table of them with the 16-bit samples each must come out as. The desktop's reader and the
// web build's own reader are both held to the same table, so the two builds load the same sounds.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace engine::testing {

struct WavLayout {
  uint16_t format = 1;  // 1 PCM, 3 float, 0xFFFE extensible (PCM inside)
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  std::vector<uint8_t> data;
  std::string chunkBefore;  // the body of a "LIST" chunk written before "fmt "; odd sizes get their pad byte
};

inline std::vector<uint8_t> wavBytes(const WavLayout& w) {
  std::vector<uint8_t> out;
  auto text = [&](const char* s) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  const bool extensible = w.format == 0xFFFE;
  const uint32_t blockAlign = static_cast<uint32_t>(w.channels * w.bits / 8);
  text("RIFF");
  u32(0);  // patched below
  text("WAVE");
  if (!w.chunkBefore.empty()) {
    text("LIST");
    u32(static_cast<uint32_t>(w.chunkBefore.size()));
    out.insert(out.end(), w.chunkBefore.begin(), w.chunkBefore.end());
    if (w.chunkBefore.size() % 2) out.push_back(0);
  }
  text("fmt ");
  u32(extensible ? 40 : 16);
  u16(w.format);
  u16(static_cast<uint32_t>(w.channels));
  u32(static_cast<uint32_t>(w.rate));
  u32(static_cast<uint32_t>(w.rate) * blockAlign);
  u16(blockAlign);
  u16(static_cast<uint32_t>(w.bits));
  if (extensible) {
    u16(22);
    u16(static_cast<uint32_t>(w.bits));
    u32(w.channels == 1 ? 0x4 : 0x3);  // front centre, or front left and right
    // KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00aa00389b71
    const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
    out.insert(out.end(), pcm, pcm + 16);
  }
  text("data");
  u32(static_cast<uint32_t>(w.data.size()));
  out.insert(out.end(), w.data.begin(), w.data.end());
  const auto riff = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return out;
}

inline void writeWavFile(const std::filesystem::path& file, const WavLayout& w) {
  const std::vector<uint8_t> bytes = wavBytes(w);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline WavLayout wavLayout(uint16_t format, int channels, int rate, int bits, std::vector<uint8_t> data, std::string chunkBefore = {}) {
  WavLayout w;
  w.format = format;
  w.channels = channels;
  w.rate = rate;
  w.bits = bits;
  w.data = std::move(data);
  w.chunkBefore = std::move(chunkBefore);
  return w;
}

inline std::vector<uint8_t> le16(std::initializer_list<int> samples) {
  std::vector<uint8_t> out;
  for (int s : samples) {
    out.push_back(static_cast<uint8_t>(s & 0xff));
    out.push_back(static_cast<uint8_t>((s >> 8) & 0xff));
  }
  return out;
}

struct WavCase {
  const char* what;
  WavLayout layout;
  int channels;
  std::vector<int> samples;
  int tolerance;  // 0 where no conversion happens; formats that are scaled may differ by a step
};

inline std::vector<WavCase> wavCases() {
  const std::vector<uint8_t> s16 = le16({0, 1, -1, 32767, -32768, 1234});
  const std::vector<uint8_t> s24 = {0, 0, 0, 0xff, 0xff, 0x7f, 0, 0, 0x80, 0, 0, 0x40};
  const std::vector<uint8_t> s32 = {0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0x80, 0, 0, 0, 0xc0};
  std::vector<uint8_t> f32;
  for (float f : {0.0f, 0.5f, -0.5f, 1.5f, -1.0f}) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    f32.insert(f32.end(), b, b + 4);
  }
  return {
      {"16-bit mono", wavLayout(1, 1, 22050, 16, s16), 1, {0, 1, -1, 32767, -32768, 1234}, 0},
      {"16-bit stereo", wavLayout(1, 2, 44100, 16, s16), 2, {0, 1, -1, 32767, -32768, 1234}, 0},
      {"8-bit unsigned", wavLayout(1, 1, 11025, 8, {0, 128, 255, 64}), 1, {-32768, 0, 32512, -16384}, 2},
      {"24-bit", wavLayout(1, 1, 22050, 24, s24), 1, {0, 32767, -32768, 16384}, 2},
      {"32-bit", wavLayout(1, 1, 22050, 32, s32), 1, {0, 32767, -32768, -16384}, 2},
      {"32-bit float, clamped", wavLayout(3, 1, 22050, 32, f32), 1, {0, 16383, -16383, 32767, -32767}, 2},
      {"extensible 16-bit", wavLayout(0xFFFE, 2, 48000, 16, le16({5, -5, 300, -300})), 2, {5, -5, 300, -300}, 0},
      {"odd-sized chunk before the format", wavLayout(1, 1, 22050, 16, le16({7, 8, 9}), "INFOabc"), 1, {7, 8, 9}, 0},
  };
}

}  // namespace engine::testing
