// Following the numbered links of the visible page.
#pragma once

#include <cstdint>

// digit is '1'..'9'.
void FollowLink(uint8_t digit);
