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

constexpr uint16_t kNoLink = 0xFFFF;
// The text position of the link's digit that cell (col, row) of the text
// area shows (col 1..80, row 2..24), or kNoLink when it shows none.
uint16_t LinkShownAt(int col, int row);
// A link pointed at, for a front end with a pointer: the next FollowLink
// with its digit on the same page follows this very link instead of the
// page's first link with that digit.
void ChooseLink(uint16_t pos);

constexpr int kBackDepth = 16;
