#pragma once
// Files that content names (clip files, models), written relative to content/. A content file
// must never make the game read outside the content folder, so absolute paths and ".." are
// refused rather than resolved.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::anim_detail {

// What is wrong with the path, or empty when it is a plain relative path.
std::string contentPathProblem(std::string_view relative);
// content::root() / relative; call only on a path without problems.
std::filesystem::path contentFile(std::string_view relative);

}  // namespace engine::anim_detail
