// The status row's key help, its timed messages and yes/no questions.
#pragma once

#include "console/short_string.h"

void ShowHelpBar();
// The message for two seconds in black on bright white, then the help bar.
void ShowTimedMessage(const ShortString& message);
// The question and " ? (Y/N) "; waits for Y or N (either case).
bool AskYesNo(const ShortString& question);
