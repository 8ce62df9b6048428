// The process's resident memory, for benchmarks that show the program does not grow with
// the data it handles.
#pragma once

#include <unistd.h>

#include <cstdio>

namespace viradav::testing {

// Resident set in KiB (from /proc/self/statm), 0 where it cannot be read.
inline long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace viradav::testing
