// Following the numbered links of the visible page.
#pragma once

#include <cstdint>

// digit is '1'..'9'. A link followed remembers the page it left, for GoBack.
void FollowLink(uint8_t digit);
// Shows again the page that was shown before the last link followed, up to
// kBackDepth links deep; false (and nothing shown) when no link is
// remembered.
bool GoBack();
// Start-up: no link has been followed yet.
void ForgetLinksFollowed();

constexpr uint16_t kNoLink = 0xFFFF;
// The text position of the link's digit that cell (col, row) of the text
// area shows (col 1..80, row 2..24), or kNoLink when it shows none.
uint16_t LinkShownAt(int col, int row);
// Shows the page whose top row holds body line `line`, as a followed link
// shows it; 0 or 1 the top, a line past the end the last page, as End.
void ShowPlace(uint16_t line);
// The event of the front end just read as a key: a click on a link's digit
// follows that very link, the browser's Back goes back as GoBack does (or,
// with nothing to go back to, to the line its address names), its Forward
// goes to the line its address names as a followed link does.
void ActOnEvent();
// Tells the front end the page's top line and the cells that show a link's
// digit, after each key.
void TellPlaceAndLinks();

constexpr int kBackDepth = 16;
