#include "output/print_dialogue.h"

void PrintDocument() {}
bool PrinterReady() {
  return false;
}
void ShowPrintingBanner() {}
