#include "engine/anim/content_file.h"

#include "engine/data/content.h"

namespace engine::anim_detail {

std::string contentPathProblem(std::string_view relative) {
  if (relative.empty()) return "the path is empty";
  const std::filesystem::path p{std::string(relative)};
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory() || relative.find('\\') != std::string_view::npos)
    return "\"" + std::string(relative) + "\" must be a path relative to content/ with forward slashes";
  for (const auto& part : p)
    if (part == "..") return "\"" + std::string(relative) + "\" must not leave the content folder (no \"..\")";
  return {};
}

std::filesystem::path contentFile(std::string_view relative) { return content::root() / std::string(relative); }

}  // namespace engine::anim_detail
