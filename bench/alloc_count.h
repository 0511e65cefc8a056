#pragma once
// A count of every operator new in this program, so a benchmark can say how many allocations a
// frame makes. Allocations the libraries make with malloc themselves (Bullet, Mesa) are not in it.
#include <cstdint>

namespace bench {
uint64_t allocations();
}  // namespace bench
