// The screen layout the viewer hands its front end at start: the title on
// row 1, bars on rows 1 and 25. Renderer tests set it as the viewer would.
#pragma once

#include "machine/machine.h"

inline ScreenLayout ViewerLayout() {
  ScreenLayout layout;
  layout.titleRow = 1;
  layout.barRows = 1u << 0 | 1u << 24;
  return layout;
}
