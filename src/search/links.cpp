#include "search/links.h"

void FollowLink(uint8_t) {}
