// What the P key runs: the choice of printer or file, their questions, and
// the paged output of the body.
#pragma once

void PrintDocument();
bool PrinterReady();
void ShowPrintingBanner();
