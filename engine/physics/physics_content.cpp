// The layer matrix from content/physics.json, through the content loader. Kept apart from the
// world so the simulation links without the data layer.
#include "engine/data/content.h"
#include "engine/physics/physics_world.h"

namespace engine {

void PhysicsWorld::loadLayerMatrixFromContent() { loadLayerMatrix(content::readJson("physics.json"), "content/physics.json"); }

}  // namespace engine
