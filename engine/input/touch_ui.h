#pragma once
// Where touch input meets the UI: the touch screen's primary touch as the pointer the UI's buttons
// read, and the question game code asks before it takes a tap anywhere on the screen.
namespace engine {

class World;

// Pulls the touch screen's primary touch into the UI's buttons for this world (adds both services
// when missing, the touch screen first, so buttons see this frame's touches).
void connectTouchToUi(World& world);

// The primary touch went down this frame somewhere other than on an interactable button: what game
// code that takes a tap anywhere on the screen asks, so a tap meant for a button (a settings gear,
// a panel over the game) is not also a tap on the game.
bool pressBeganOffButtons(World& world);

}  // namespace engine
