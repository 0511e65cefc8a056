#include "engine/input/input.h"

namespace engine {

void registerInputTypes(TypeRegistry& /*registry*/) {}

}  // namespace engine
