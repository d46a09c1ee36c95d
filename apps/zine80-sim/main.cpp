// zine80-sim: the viewer on the simulated PC, printing what the screen shows.
#include <cstdio>
#include <iostream>

#include "machine/sim_machine.h"
#include "viewer/program.h"

int main() {
  SimConfig config;
  config.output = [](const std::string& line) { std::cout << line << "\n"; };
  SimMachine sim(config);
  sim.RunPart(RunProgram);
  return 0;
}
