// The version of zine80's programs, as --version tells it.
#pragma once

constexpr char kZine80Version[] = "0.9.0";
