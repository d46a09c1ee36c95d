// zine80-pack: packs an issue into a copy of the viewer.
#include <cstdio>

int main() {
  std::fprintf(stderr, "zine80-pack: not built yet\n");
  return 1;
}
