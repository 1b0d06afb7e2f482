#pragma once

#include "platform/random_source.h"
#include "platform/text.h"

namespace hostwick {

// Put before the cache-busting number, so that every fetch asks for an address no cache holds.
inline constexpr TextView CacheBusterPrefix = L"?rNum=";

// Maps r, 0 <= r < 1, to floor(r * 9999 + 1): a whole number from 1 to 9999.
int CacheBustingNumber(float r);

// Returns `url` followed by CacheBusterPrefix and `number` in decimal, even when `url` already
// has a query of its own.
Text RequestAddress(TextView url, int number);

}  // namespace hostwick
