#include "app/register_types.h"

#include "engine/audio/audio.h"
#include "engine/data/content.h"

namespace app {

void registerAllTypes(engine::TypeRegistry& registry) {
  static bool done = false;
  if (done) return;
  done = true;
  engine::content::registerEngineTypes(registry);
  engine::registerAudioTypes(registry);
}

}  // namespace app
