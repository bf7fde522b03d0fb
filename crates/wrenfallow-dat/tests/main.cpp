#include "dual_did_mapper_parity.hpp"

// The process entry does nothing but start the program: the case runner
// reads the command line itself and ends the process on any failure.
int main() {
  run_parity_program();
  return 0;
}
