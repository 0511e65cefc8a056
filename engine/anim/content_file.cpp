#include "engine/anim/content_file.h"

#include "engine/data/content.h"

namespace engine::anim_detail {

namespace {

// Appended piece by piece: the quoted path joined with temporaries trips a false overlap warning
// in optimised builds.
std::string quoted(std::string_view path, std::string_view problem) {
  std::string out;
  out.reserve(path.size() + problem.size() + 2);
  out += '"';
  out += path;
  out += '"';
  out += problem;
  return out;
}

}  // namespace

std::string contentPathProblem(std::string_view relative) {
  if (relative.empty()) return "the path is empty";
  const std::filesystem::path p{std::string(relative)};
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory() || relative.find('\\') != std::string_view::npos)
    return quoted(relative, " must be a path relative to content/ with forward slashes");
  for (const auto& part : p)
    if (part == "..") return quoted(relative, " must not leave the content folder (no \"..\")");
  return {};
}

std::filesystem::path contentFile(std::string_view relative) { return content::root() / std::string(relative); }

}  // namespace engine::anim_detail
