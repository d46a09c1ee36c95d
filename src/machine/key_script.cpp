/*
 * Every parse fails with a message in error, the keys untouched.
 */
#include "machine/key_script.h"

bool ParseKeyScript(std::string_view, std::vector<SimKey>&, std::string& error) {
  error = "key scripts are not read yet";
  return false;
}
