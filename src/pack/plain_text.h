// Texts not written for zine80 made into issues: the header line that the
// command line gives, and the lines wider than the screen broken to fit it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/source_format.h"

// The width a wrapped line keeps to, and the widest indentation that the
// continuations of a wrapped line repeat: past it, they start in column 1.
constexpr uint32_t kWrapColumns = 80;
constexpr uint32_t kMostRepeatedIndent = 40;

// `title` (UTF-8, read as a plain text) as the bytes of the title row. False
// with a message when it has a character without a code-page-437 byte, more
// than one line or more columns than the title row shows (79). What the
// title's stand-ins (φ for ø, ...) say goes to `warnings`, if given.
bool TitleBytes(const std::string& title, bool ascii, std::vector<uint8_t>& bytes,
                std::string& error, std::vector<std::string>* warnings = nullptr);

// Puts the header line (`letter`, `title`, a line end) before the parsed
// document, whose every line is then body.
void PrependHeader(ParsedSource& parsed, uint8_t letter, const std::vector<uint8_t>& title);

// Breaks every body line wider than 80 columns (a tab counting 8) at the
// last space that fits, or, in a word wider than the line, after the last
// character that fits; the spaces at a break go, and each continuation
// starts with the line's own indentation (its leading spaces and tabs) when
// that is at most 40 columns wide. `hasHeader`: the first line is the header
// line and stays as it is. The line map follows: a continuation starts on
// its line's input line.
void WrapLongLines(std::vector<uint8_t>& document, LineMap& lines, bool hasHeader);
