#include "engine/platform/prefs_storage.h"

#include <emscripten.h>

namespace engine::prefs_storage {

// The page mirrors the in-memory file system into IndexedDB (web/brawn-dash-page.js): it runs one
// copy at a time and folds writes that come in meanwhile into one more, and says once on the page
// when the browser refuses to keep anything. Under node nothing is mirrored.
void fileWritten(const std::filesystem::path&) {
  EM_ASM({
    if (typeof Module !== 'undefined' && Module.brawnPersist) Module.brawnPersist();
  });
}

}  // namespace engine::prefs_storage
