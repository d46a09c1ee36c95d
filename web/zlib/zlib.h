// The one function of zlib that the builder's library calls, for the web
// tree: emscripten's prebuilt system libraries carry no zlib, and its zlib
// port cannot be built here (the library cache is frozen). The native tree
// links zlib itself; this is the same CRC-32 (ISO-HDLC, as gzip and PNG).
#pragma once

using uLong = unsigned long;
using uInt = unsigned int;
using Bytef = unsigned char;
#define Z_NULL nullptr

extern "C" uLong crc32(uLong crc, const Bytef* buf, uInt len);
