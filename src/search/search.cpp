#include "search/search.h"

ShortString SearchPattern;
int16_t editAccepted = 0;

void SearchCommand(uint8_t) {}
bool ScanForMatch(uint16_t) {
  return false;
}
void ShowMatch() {}
void HighlightMatch(uint8_t, uint8_t) {}
