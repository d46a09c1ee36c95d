// The viewer's key loop: the indicator, one key, its action, for ever.
#pragma once

[[noreturn]] void KeyLoop();
