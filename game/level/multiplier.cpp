/*
 * Laying a row instantiates one template per value and hands each copy its number through Init.
 * From then on the plates work together only through the objects they are configured with: the end
 * trigger and the game multiplier. A contact passes the enabled, layer and Champ checks, then
 * stops the champion, writes the multiplier, starts the rise and invokes the trigger. The trigger
 * comes back to the activated plates as OnEnd, which clears _isEnabled, so later contacts end at
 * the first check.
 */
#include "game/level/multiplier.h"

#include <string>

#include "engine/data/registry.h"
#include "engine/physics/contact.h"
#include "engine/platform/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/number_format.h"
#include "engine/ui/text.h"
#include "game/combat/champ.h"
#include "game/core/extensions.h"
#include "game/core/tween.h"
#include "game/core/while_alive.h"
#include "game/level/level_creator.h"

namespace game {

namespace {

constexpr float kRiseHeight = 5;
constexpr float kRiseSeconds = 1;

// Returns null when the copy has no Multiplier. The copy still stands in its slot and the null
// goes into the row's result, so users of that list must check its entries.
Multiplier* placePlate(const engine::TemplateRef& plate, engine::Transform& parent, float offset, float value) {
  engine::SceneObject& o = plate->instantiate(&parent);
  Multiplier* m = o.getComponent<Multiplier>();
  engine::Transform& t = o.transform();
  t.setLocalPosition(t.localPosition() + engine::Vec3(0, 0, offset));
  if (m) m->Init(value);
  else
    engine::log::error("the plate template \"" + plate.name() + "\" has no Multiplier on its root; \"" + o.path() +
                       "\" counts for nothing");
  return m;
}

}  // namespace

void Multiplier::Init(float multiplier) {
  _multiplier = multiplier;
  if (_text) _text->setText("x" + engine::formatNumber(multiplier, "0.##"));
}

void Multiplier::activated() { listen(_endGameTrigger, engine::bind<&Multiplier::OnEnd>(this)); }

void Multiplier::contactBegin(const engine::Contact& contact) {
  if (!_isEnabled) return;
  engine::SceneObject* other = contact.other;
  if (!other || !_champLayer->Value().includes(other->layer())) return;
  Champ* champ = Quellan::Extensions::GetFirstParentsComponent<Champ>(&other->transform());
  if (!champ) return;

  champ->Stop();
  // The multiplier is only ever raised here: if it already stands at 3, a hit on the 1.5 plate
  // leaves it at 3.
  if (_gameMultiplier->Value() < _multiplier) _gameMultiplier->Value(_multiplier);

  // The rise runs on after the game has ended, and may outlive the plate when the level is
  // restarted within that second.
  const float y = transform().position().y;
  Quellan::Tween::Lerp(y, y + kRiseHeight, kRiseSeconds, Quellan::WhileAlive(this, [](Multiplier& plate, float height) {
                         // x and z are read again at each step, so the tween drives the height
                         // alone.
                         engine::Transform& t = plate.transform();
                         const engine::Vec3 p = t.position();
                         t.setPosition(engine::Vec3(p.x, height, p.z));
                       }));

  // Comes after the multiplier is written, so a listener that reads it on this trigger finds the
  // new value.
  _endGameTrigger->Invoke();
}

std::vector<Multiplier*> LayMultiplierRow(engine::Transform* parent, const engine::TemplateRef& plate, const engine::TemplateRef& endPlate,
                                          float size, float max, float step) {
  std::vector<Multiplier*> laid;
  if (!parent || !plate) return laid;

  // With size 3, max 2 and step 0.5, the loop lays 1 at offset 0 and 1.5 at offset 3; the end
  // plate then takes 2 at offset 6.
  float m = 1;
  int i = 0;
  // A step of 0 or less would never reach the maximum.
  if (step > 0) {
    while (m < max) {
      laid.push_back(placePlate(plate, *parent, size * static_cast<float>(i), m));
      ++i;
      // Far from 1 a small step stops moving a float at all; stop rather than lay plates for ever.
      const float next = m + step;
      if (!(next > m)) break;
      m = next;
    }
  }

  if (!endPlate) {
    engine::log::error("the multiplier row under \"" + parent->object().path() + "\" has no end plate template; the row stays open");
    return laid;
  }
  laid.push_back(placePlate(endPlate, *parent, size * static_cast<float>(i), m));
  return laid;
}

void registerMultiplierTypes(engine::TypeRegistry& r) {
  r.component<Multiplier>("Multiplier")
      .field("_text", &Multiplier::_text)
      .required()
      .field("_champLayer", &Multiplier::_champLayer)
      .required()
      .field("_endGameTrigger", &Multiplier::_endGameTrigger)
      .required()
      .field("_gameMultiplier", &Multiplier::_gameMultiplier)
      .required()
      .field("_multiplier", &Multiplier::_multiplier)
      .op("Init", &Multiplier::Init);
}

}  // namespace game
