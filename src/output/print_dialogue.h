// What the P key runs: the choice of printer or file, their questions, and
// the output of the body, paged for the printer.
#pragma once

// Asks where to, prepares OutputChannel and sends the body; Esc before any
// byte cancels. Writes nothing outside the status row; the caller paints the
// help bar again afterwards.
void PrintDocument();
void ShowPrintingBanner();
