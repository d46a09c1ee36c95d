#include "pack/executable_block.h"

bool FindDocumentBlock(const std::vector<uint8_t>&, size_t&, std::string& error) {
  error = "not built yet";
  return false;
}
