#include "app/register_types.h"

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/data/content.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/vcam/vcam.h"
#include "game/audio/register.h"
#include "game/camera/register.h"
#include "game/combat/register.h"
#include "game/core/register.h"
#include "game/core/register_curve_player.h"
#include "game/flow/register.h"
#include "game/legacy/register.h"
#include "game/level/register.h"
#include "game/level/register_scenery.h"
#include "game/player/register.h"
#include "game/player/register_body.h"
#include "game/ui/register.h"

namespace app {

void registerAllTypes(engine::TypeRegistry& registry) {
  // Engine first: game types name engine types as their bases and fields. The camera comes before
  // the renderer, which draws through it.
  engine::content::registerEngineTypes(registry);
  engine::registerPhysicsTypes(registry);
  engine::registerAnimTypes(registry);
  engine::registerAudioTypes(registry);
  engine::registerInputTypes(registry);
  engine::registerVcamTypes(registry);
  engine::registerUiTypes(registry);
  engine::registerRenderTypes(registry);

  game::registerCoreTypes(registry);
  game::registerFlowTypes(registry);
  game::registerLevelTypes(registry);
  game::registerCombatTypes(registry);
  game::registerPlayerTypes(registry);
  game::registerAudioGameTypes(registry);
  game::registerCurvePlayerTypes(registry);
  game::registerSceneryTypes(registry);
  game::registerCameraTypes(registry);
  game::registerBodyTypes(registry);
  game::registerUiGameTypes(registry);

  // The glove runner stands alone; its controller is registered under a name of its own.
  game::legacy::registerLegacyTypes(registry);
}

}  // namespace app
