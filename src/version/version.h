// The version of zine80, its builder and its simulator, as --version prints it.
#pragma once

constexpr char kZine80Version[] = "0.9.0";
