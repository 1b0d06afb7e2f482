#include "download/cache_buster.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace hostwick {

int CacheBustingNumber(float r) {
  // In single precision the largest r below 1 times 9999 rounds up to 9999 itself, which
  // would give 10000; double precision keeps the product below it.
  const double scaled = std::floor(static_cast<double>(r) * 9999.0 + 1.0);
  return static_cast<int>(std::clamp(scaled, 1.0, 9999.0));
}

Text RequestAddress(TextView url, int number) {
  Text address(url);
  address.append(CacheBusterPrefix);
  address.append(DecimalText(number));
  return address;
}

}  // namespace hostwick
