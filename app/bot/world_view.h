#pragma once
// How the bots look at the world: by walking what the loaded scenes hold, as a person's eye takes
// in the whole screen, never through a handle the game would not give a player.
#include <random>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace app::bot {

template <class T>
void collect(engine::World& world, std::vector<T*>& out) {
  for (const auto& scene : world.scenes().loaded())
    for (engine::SceneObject* root : scene->roots()) root->getComponentsInChildren<T>(out);
}

template <class T>
T* findFirst(engine::World& world) {
  for (const auto& scene : world.scenes().loaded())
    for (engine::SceneObject* root : scene->roots())
      if (T* t = root->getComponentInChildren<T>()) return t;
  return nullptr;
}

// A pause or a tremble drawn from the bot's own generator, never the game's, so the game's draws
// are the same with or without a bot.
inline double uniform(std::mt19937& rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

}  // namespace app::bot
