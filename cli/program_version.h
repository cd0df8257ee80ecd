#pragma once
// The answer of every program to --version: its name and QUILAR's version,
// which is the library's (quilar/version.h).

#include <cstdio>

#include "quilar/version.h"

namespace quilar::cli {

inline int PrintVersion(const char* program) {
  std::printf("%s %.*s\n", program, static_cast<int>(kVersion.size()), kVersion.data());
  return 0;
}

}  // namespace quilar::cli
