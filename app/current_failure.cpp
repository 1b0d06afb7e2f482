/*
 * Rethrows the exception being handled and sorts it by type, so that callers deal only with a
 * Failure.
 */
#include "app/current_failure.h"

#include <exception>
#include <new>

namespace hostwick {

Failure CurrentFailure() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure;
  } catch (const std::bad_alloc&) {
    return Failure(kOutOfMemory, L"Not enough memory to finish the action.");
  } catch (const std::exception& e) {
    Text description = L"Unexpected error: ";
    // Without the cast a signed char above 127 would be sign-extended: 0xE9 would become U+FFE9
    // instead of U+00E9.
    for (const char* c = e.what(); *c; ++c) description.push_back(static_cast<unsigned char>(*c));
    return Failure(kInternalError, description);
  } catch (...) {
    return Failure(kInternalError, L"Unexpected error of an unknown kind.");
  }
}

}  // namespace hostwick
