// The save record as a preferences entry may hold it after a crash, a downgrade or a hand edit:
// any text. Reading it either gives a record, which writes back and reads again unchanged, or no
// record and a reason; it never throws.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/flow/save_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<game::SaveData> record = game::parseSaveText(text, &problem);
  if (!record) {
    if (problem.empty()) {
      std::fprintf(stderr, "save fuzz: an unreadable record without a reason\n");
      std::abort();
    }
    return 0;
  }
  const std::string written = game::toSaveText(*record);
  const std::optional<game::SaveData> back = game::parseSaveText(written);
  if (!back || *back != *record) {
    std::fprintf(stderr, "save fuzz: %s does not read back as the record it was written from\n", written.c_str());
    std::abort();
  }
  return 0;
}
