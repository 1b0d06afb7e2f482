#pragma once

// Timing helpers shared by the Windows benchmark programs.

#include <windows.h>

#include <algorithm>
#include <vector>

namespace hostwick::bench {

// Seconds on the performance counter, from an arbitrary start.
inline double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

// The median of `values`, which must not be empty: one slow run on a busy machine moves it less
// than it moves the mean.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace hostwick::bench
