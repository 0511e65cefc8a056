/*
 * Keeps one size for the whole process; setSize ignores a side that is not positive.
 */
#include "engine/ui/screen.h"

namespace engine {

namespace {
int gWidth = 540;
int gHeight = 960;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }
void Screen::setSize(int width, int height) {
  if (width > 0) gWidth = width;
  if (height > 0) gHeight = height;
}

}  // namespace engine
