#pragma once

// Timing helpers shared by the Windows benchmark programs.

#include <windows.h>

#include <algorithm>
#include <utility>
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

// The value below which the fraction `q` (0 to 1) of `values` lies, interpolated between the two
// nearest; `values` must not be empty.
inline double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double place = q * static_cast<double>(values.size() - 1);
  const std::size_t below = static_cast<std::size_t>(place);
  if (below + 1 >= values.size()) return values.back();
  return values[below] + (place - static_cast<double>(below)) * (values[below + 1] - values[below]);
}

// The median of `values`, which must not be empty: one slow run on a busy machine moves it less
// than it moves the mean.
inline double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }

}  // namespace hostwick::bench
