// Following the numbered links of the visible page.
#pragma once

#include <cstdint>

// digit is '1'..'9'. A link followed remembers the page it left, for GoBack.
void FollowLink(uint8_t digit);
// Shows again the page that was shown before the last link followed, up to
// kBackDepth links deep; does nothing when no link is remembered.
void GoBack();
// Start-up: no link has been followed yet.
void ForgetLinksFollowed();

constexpr int kBackDepth = 16;
