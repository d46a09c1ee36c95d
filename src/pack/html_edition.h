// The web edition's page as the builder sees it: one HTML file whose
// WebAssembly stands base64 in a data element of its own, outside the page's
// script. The document block lies in that WebAssembly exactly as in a viewer
// executable, so the builder packs and extracts an issue there in the same
// way; the script, whose hash the page's security policy names, stays as it
// is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when `file` is a page (it starts as an HTML document).
bool IsHtmlEdition(const std::vector<uint8_t>& file);

// The page's WebAssembly, decoded. False with the reason when the page has
// no such element or its text is not base64.
bool ReadPageWasm(const std::vector<uint8_t>& page, std::vector<uint8_t>& wasm, std::string& error);

// Whether the checksums that the page records beside its WebAssembly (a
// CRC-32 of the WebAssembly and one of its document block) match `wasm`,
// the page's WebAssembly as ReadPageWasm decoded it. False, saying what
// failed, for a page that was damaged or cut short.
bool CheckPageWasm(const std::vector<uint8_t>& page, const std::vector<uint8_t>& wasm,
                   std::string& error);

// The page with its WebAssembly replaced by `wasm`, and its checksums made
// anew for it; the page must be one that ReadPageWasm accepts.
std::vector<uint8_t> WritePageWasm(const std::vector<uint8_t>& page,
                                   const std::vector<uint8_t>& wasm);

// The page that --html copies by default: zine80-page.html beside the
// running builder, else in ../share/zine80 from its folder (as installed).
std::string DefaultPagePath(const char* argv0);
