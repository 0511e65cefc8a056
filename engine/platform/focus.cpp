/*
 * Keeps one process-wide focus flag and a list of listeners; report() stores a change, traces it,
 * then calls the listeners in the order they were added.
 */
#include "engine/platform/focus.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/platform/trace.h"

namespace engine::focus {

namespace {

struct Entry {
  ListenerId id;
  Listener listener;
};

struct State {
  bool focused = true;
  ListenerId next = 1;
  std::vector<Entry> listeners;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool hasFocus() { return state().focused; }

void report(bool focused) {
  State& s = state();
  if (s.focused == focused) return;
  // Stored before the calls, so a listener that asks hasFocus() gets the new state and one that
  // reports it again returns at once.
  s.focused = focused;
  trace::Line("focus").add("focused", focused);
  // A listener may unlisten itself or others while it is told; the copy keeps the walk valid.
  const std::vector<Entry> snapshot = s.listeners;
  for (const Entry& e : snapshot) e.listener(focused);
}

ListenerId listen(Listener listener) {
  State& s = state();
  const ListenerId id = s.next++;
  s.listeners.push_back({id, std::move(listener)});
  return id;
}

void unlisten(ListenerId id) {
  auto& l = state().listeners;
  // An id that is unknown or already removed matches nothing.
  l.erase(std::remove_if(l.begin(), l.end(), [id](const Entry& e) { return e.id == id; }), l.end());
}

}  // namespace engine::focus
