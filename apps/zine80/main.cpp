// zine80: the issue reader on the terminal PC.
#include <cstdio>

int main() {
  std::fprintf(stderr, "zine80: the terminal machine is not built yet\n");
  return 1;
}
