/*
 * Turns a clip name into decoded samples kept in one process-wide map. A lookup tries the map
 * first; a miss checks the name, decodes the WAV file and stores the clip, so the JSON codec and
 * direct callers asking for one name share one pointer. Clips made by loadFile or the constructor
 * stay out of the map and belong to the caller.
 */
#include "engine/audio/audio_clip.h"

#include <atomic>
#include <map>
#include <stdexcept>
#include <system_error>

#include "engine/audio/wav_file.h"
#include "engine/data/content.h"

namespace engine {

namespace {

// Relaxed order is enough, since only the uniqueness of each number matters.
std::atomic<uint64_t> g_nextSerial{1};

// Clips live until exit: components and backends keep plain pointers to them.
std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& cache() {
  // Never deleted, so no destructor at exit can free a clip that another static object still
  // points to.
  static auto* clips = new std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>;
  return *clips;
}

// "a..b" passes, "../x" fails on its first character and "a/b" on the slash.
bool validName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

[[noreturn]] void fail(const std::string& shown, const std::string& problem) { throw std::runtime_error(shown + ": " + problem); }

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int channels, int rate)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      channels_(channels),
      rate_(rate),
      serial_(g_nextSerial.fetch_add(1, std::memory_order_relaxed)) {
  // Must come before the modulo below, which would divide by zero for zero channels.
  if (channels_ < 1 || channels_ > 2) throw std::invalid_argument("a clip has one or two channels");
  if (rate_ <= 0) throw std::invalid_argument("a clip's sample rate must be positive");
  // A partial frame at the end would shift every later channel by one sample.
  samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

std::unique_ptr<AudioClip> AudioClip::loadFile(const std::filesystem::path& file, std::string name, const std::string& shownAs) {
  const std::string shown = shownAs.empty() ? file.string() : shownAs;
  std::error_code ec;
  // The error_code overloads keep a file system error from throwing its own exception type, so it
  // ends in fail() under the shown name.
  if (!std::filesystem::is_regular_file(file, ec)) fail(shown, std::filesystem::exists(file, ec) ? "not a file" : "no such file");

  WavSamples wav = readWavFile(file, shown);
  return std::make_unique<AudioClip>(std::move(name), std::move(wav.samples), wav.channels, wav.rate);
}

const AudioClip& AudioClip::get(std::string_view name) {
  auto& clips = cache();
  if (auto it = clips.find(name); it != clips.end()) return *it->second;
  if (!validName(name))
    throw std::runtime_error("no sound clip named \"" + std::string(name) +
                             "\": a clip name is a file stem in content/sounds/ (letters, digits, '_', '-', '.')");
  const std::string file = std::string(name) + ".wav";
  auto clip = loadFile(content::root() / "sounds" / file, std::string(name), "content/sounds/" + file);
  const AudioClip& ref = *clip;
  // Moving the unique_ptr leaves the clip at its address, so ref stays valid.
  clips.emplace(std::string(name), std::move(clip));
  return ref;
}

bool AudioClip::isLoaded(std::string_view name) { return cache().find(name) != cache().end(); }

void FieldCodec<const AudioClip*>::read(const Json& j, const AudioClip*& out, LoadContext& ctx) {
  out = nullptr;
  if (j.is_null()) return;
  const Json* name = &j;
  if (j.is_object()) {
    if (j.size() != 1 || !j.contains("clip"))
      ctx.fail("expected a clip name, {\"clip\": name} or null, got an object without a lone \"clip\" key");
    // Null is accepted only at the outer level: {"clip": null} reaches the string check below and
    // is rejected.
    name = &j.at("clip");
  }
  if (!name->is_string()) ctx.fail("expected a clip name, {\"clip\": name} or null, got " + jsonKindName(*name));
  try {
    out = &AudioClip::get(name->get_ref<const std::string&>());
  } catch (const std::runtime_error& e) {
    ctx.fail(e.what());
  }
}

}  // namespace engine
