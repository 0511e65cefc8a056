#pragma once
// Reading and replacing the files the player owns (the preferences file, screenshots) without ever
// harming anything else that may sit at the path they gave.
//
// - Only regular files are read, moved aside or replaced. A directory, FIFO, device or socket at
//   the path is reported by what it is and left as it is; a FIFO never blocks the reader.
// - Symbolic links are followed to their target, and it is the target that gets replaced, from a
//   temporary file in the target's own folder, so the link stays a link.
// - A replacement writes a temporary file beside the target, syncs it, renames it over the target
//   and syncs the folder: after a crash at any point the target is whole, the old one or the new.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine::files {

// Where `path` really leads: its symbolic links followed one hop at a time (relative targets
// against the link's folder) until something that is not a link, or nothing, is reached. Empty,
// with `error` set, when the links go round in a loop or too deep.
std::filesystem::path followLinks(const std::filesystem::path& path, std::string* error);

// Empty when nothing is at `path` or it is a regular file; otherwise what is there, for a message:
// "a directory", "a FIFO", "a character device"... A link at `path` is followed.
std::string notRegular(const std::filesystem::path& path);

struct ReadResult {
  enum class Kind { Read, Missing, NotRegular, Failed };
  Kind kind = Kind::Failed;
  std::string text;     // the file's bytes, when read
  std::string problem;  // otherwise what was wrong: the kind found, or the system's reason
  int error = 0;        // the errno of a failed read
};

// Reads the whole regular file at `path` (links followed). `injectedError`, when not 0, makes the
// open fail with that errno: the seam through which tests meet the refusals a root user never
// sees.
ReadResult readRegular(const std::filesystem::path& path, int injectedError = 0);

// The steps of a replacement, in order.
enum class ReplaceStep { MakeDirectory, OpenTemp, WriteTemp, SyncTemp, CloseTemp, Rename, SyncDirectory };
// A test seam: called before each step; returning false makes that step fail as if the system had
// answered EIO. A test that stops the process inside the hook sees what a crash leaves.
using StepHook = std::function<bool(ReplaceStep)>;

// Replaces the regular file at `path` (links followed), or creates it and its folders, with
// `data`. Returns empty on success, else one sentence of what failed and why; the old file is then
// untouched and no temporary is left. A failure to sync the folder after the rename is not a
// failure: the new file is already in place.
std::string replaceFile(const std::filesystem::path& path, std::string_view data, const StepHook& hook = {});

}  // namespace engine::files
