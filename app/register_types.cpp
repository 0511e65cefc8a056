#include "app/register_types.h"

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/vcam/vcam.h"
#include "engine/data/content.h"

namespace app {

void registerAllTypes(engine::TypeRegistry& registry) {
  static bool done = false;
  if (done) return;
  done = true;
  engine::content::registerEngineTypes(registry);
  engine::registerAudioTypes(registry);
  engine::registerAnimTypes(registry);
  engine::registerInputTypes(registry);
  engine::registerVcamTypes(registry);
}

}  // namespace app
