/*
 * Loads image files into RGBA pixels and shares each one by path for as long as somebody holds it.
 */
#include "engine/ui/texture.h"

#include <cstring>
#include <map>

#include "engine/data/content.h"
#include "engine/data/content_error.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace engine {

std::shared_ptr<const Texture> Texture::load(const std::string& relativePath) {
  // Weak entries let a texture die with its last user; a later load then reads the file again and
  // replaces the entry.
  static std::map<std::string, std::weak_ptr<const Texture>> cache;
  if (auto it = cache.find(relativePath); it != cache.end())
    if (auto alive = it->second.lock()) return alive;
  const std::string shown = "content/" + relativePath;
  const std::string full = (content::root() / relativePath).string();
  int w = 0, h = 0, n = 0;
  // Image files store the top row first, while Texture keeps the bottom row first.
  stbi_set_flip_vertically_on_load(1);
  // The 4 forces four channels; n receives the file's own count.
  unsigned char* data = stbi_load(full.c_str(), &w, &h, &n, 4);
  if (!data) throw ContentError(shown, "", std::string("cannot read the image: ") + stbi_failure_reason());
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  t->channels = 4;
  t->mipmaps = true;
  t->pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  cache[relativePath] = t;
  return t;
}

}  // namespace engine
