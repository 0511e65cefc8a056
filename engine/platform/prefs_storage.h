#pragma once
// The preferences store's platform backend: what makes a written file durable beyond the file
// system calls of a flush. On the desktop those calls (sync, rename, sync the folder) are the whole
// of it. In the browser the file system is in memory, mirrored into the browser's own storage
// (IndexedDB) by the page, and a written file is handed to that mirror at once.
#include <filesystem>

namespace engine::prefs_storage {

// Called after every flush that wrote `file` whole.
void fileWritten(const std::filesystem::path& file);

}  // namespace engine::prefs_storage
