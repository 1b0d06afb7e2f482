#pragma once

// The fuzz targets' one way to report a broken invariant: the condition and where it stood, then
// an abort, which libFuzzer takes for a finding and the seed replay for a failed test.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)
