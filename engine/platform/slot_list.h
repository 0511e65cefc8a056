#pragma once
// Lists of pointers whose items remember their own place in the list, so taking one out costs the
// same at any size: the last item moves into the hole. The place is an int member of the item,
// -1 while it is in no list; order is not kept.
#include <cstddef>
#include <vector>

namespace engine {

template <class T>
void slotInsert(std::vector<T*>& list, T& item, int T::*slot) {
  if (item.*slot >= 0) return;
  item.*slot = static_cast<int>(list.size());
  list.push_back(&item);
}

template <class T>
void slotErase(std::vector<T*>& list, T& item, int T::*slot) {
  if (item.*slot < 0) return;
  T* last = list.back();
  list[static_cast<size_t>(item.*slot)] = last;
  last->*slot = item.*slot;
  list.pop_back();
  item.*slot = -1;
}

}  // namespace engine
