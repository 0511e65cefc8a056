#pragma once
// Whether the player is looking at the game: the program's window (or the browser tab it runs in)
// has the input focus. The layer that owns the window reports every change here, and whoever must
// react (the game pauses) listens, so the game never sees a window system's own events. Each
// platform's window layer is the one reporter: the desktop window turns its focus events into
// report(), a web page its focus and visibility events; tests report by hand.
//
// Every change is a trace line ({"frame":N,"kind":"focus","focused":false}). Main thread only.
#include <cstdint>
#include <functional>

namespace engine::focus {

// True until a platform reports otherwise: a headless run is always "looked at".
bool hasFocus();

// Listeners hear only changes: a report of the state already held notifies nobody.
void report(bool focused);

using Listener = std::function<void(bool focused)>;
using ListenerId = uint64_t;  // 0 is never an id

// A listener added or removed while a change is being told first (or last) hears the next one.
ListenerId listen(Listener listener);
void unlisten(ListenerId id);

}  // namespace engine::focus
