#pragma once
// Sound clips: 16-bit PCM decoded from WAV files in content/sounds/, loaded by name on first use
// and kept until the program exits, like data assets. Backends may therefore cache per-clip data
// (OpenAL buffers) for as long as they live.
//
// In JSON a clip field is the clip's name, either plain or wrapped:
//   "clip": "hit"            "clip": {"clip": "hit"}            "clip": null
// A name is a file stem: letters, digits, '_', '-' and '.', not starting with '.', so a content
// file can never make the loader read outside content/sounds/.
//
// Main thread only, like the content loader that asks for clips.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/field_codec.h"
#include "engine/scene/scene_object.h"  // field_codec.h needs the complete type for its Ref codec

namespace engine {

class AudioClip {
 public:
  // content/sounds/<name>.wav, decoded on the first call and the same clip on every later one.
  // Throws std::runtime_error naming the file (or the name, when it is not a valid one); a failed
  // load is not remembered, so fixing the file and asking again works.
  static const AudioClip& get(std::string_view name);
  static bool isLoaded(std::string_view name);

  // Decodes one WAV file, outside the cache (tools and tests). `shownAs` is how errors name the
  // file; empty means the path itself.
  static std::unique_ptr<AudioClip> loadFile(const std::filesystem::path& file, std::string name, const std::string& shownAs = {});

  // A clip made in code: interleaved samples, `channels` per frame.
  AudioClip(std::string name, std::vector<int16_t> samples, int channels, int rate);
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  // Interleaved: frame f, channel c is samples()[f * channels() + c]. WAV files of any sample
  // format SDL reads come out as 16-bit; more than two channels are mixed down to stereo.
  const std::vector<int16_t>& samples() const { return samples_; }
  int channels() const { return channels_; }
  int rate() const { return rate_; }
  size_t frameCount() const { return samples_.size() / static_cast<size_t>(channels_); }
  // Seconds at pitch 1.
  double length() const { return static_cast<double>(frameCount()) / rate_; }

  // Unique for the life of the process, unlike the address: backends key their caches by it, so
  // a clip freed by a test and another allocated in its place never share a buffer.
  uint64_t serial() const { return serial_; }

 private:
  std::string name_;
  std::vector<int16_t> samples_;
  int channels_;
  int rate_;
  uint64_t serial_;
};

// See the top of this file for the accepted forms.
template <>
struct FieldCodec<const AudioClip*> {
  static const char* typeName() { return "sound clip"; }
  static void read(const Json& j, const AudioClip*& out, LoadContext& ctx);
};

}  // namespace engine
