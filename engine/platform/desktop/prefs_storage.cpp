#include "engine/platform/prefs_storage.h"

namespace engine::prefs_storage {

// The flush synced the file and its folder itself.
void fileWritten(const std::filesystem::path&) {}

}  // namespace engine::prefs_storage
