#pragma once
// The multiplier row at the end of the track: score plates x1, x1.1, ... one behind the other,
// closed by an end plate. The champion launched by the finisher is caught by the first plate it
// touches; that plate raises the game multiplier to its value, bounces the champion up, rises, and
// ends the game for every plate at once.
#include <vector>

#include "engine/data/template.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/core/channels.h"
#include "game/core/variables.h"

namespace engine {
struct Contact;
class Transform;
class TypeRegistry;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

class LevelCreator;

// One plate; its template carries it on the root object.
class Multiplier : public engine::Component {
 public:
  // Gives the plate its value and its label: "x" and the value with at most two decimals.
  void Init(float multiplier);
  float Value() const { return _multiplier; }

  void activated() override;
  void contactBegin(const engine::Contact& contact) override;

 private:
  void OnEnd() { _isEnabled = false; }

  engine::Ref<engine::ui::Text> _text;
  Quellan::LayerMaskSO* _champLayer = nullptr;
  // Every plate raises it on a hit and hears it, so only the first plate touched counts.
  TriggerChannelSO* _endGameTrigger = nullptr;
  Quellan::FloatSO* _gameMultiplier = nullptr;
  float _multiplier = 1;
  bool _isEnabled = true;

  friend void registerMultiplierTypes(engine::TypeRegistry&);
};

// Lays the row under `parent`: plates of value 1, 1 + step, ... while the value is below `max`,
// each `size` further along z than its template places it, then the end plate in the slot behind
// the last with the first value that reached `max`. The values accumulate in float, as the labels
// have always shown them. A step of 0 or less lays the end plate alone, valued 1; a step too small
// to move the value any more ends the row where it stalled. Returns the plates laid, the end plate
// last; nothing without a parent or a plate template.
std::vector<Multiplier*> LayMultiplierRow(engine::Transform* parent, const engine::TemplateRef& plate, const engine::TemplateRef& endPlate,
                                          float size, float max, float step);

void registerMultiplierTypes(engine::TypeRegistry& registry);

}  // namespace game
