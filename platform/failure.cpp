#include "platform/failure.h"

#include <exception>
#include <new>
#include <utility>

namespace hostwick {

Failure::Failure(long number, const char* note, std::vector<Failure> causes)
    : Failure(number, note) {
  causes_ = std::move(causes);
}

Failure Failure::HttpStatus(long status, const char* note) {
  Failure failure(status, note);
  failure.http_status_ = true;
  return failure;
}

Failure Failure::About(TextView subject) const {
  Failure about = *this;
  about.subject_ = subject_.empty() ? Text(subject) : Text(subject) + L"：" + subject_;
  return about;
}

Failure CurrentFailure() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure;
  } catch (const std::bad_alloc&) {
    return Failure(kOutOfMemory, "Not enough memory to finish the action.");
  } catch (const std::exception&) {
    return Failure(kInternalError, "Unexpected error of the C++ library.");
  } catch (...) {
    return Failure(kInternalError, "Unexpected error of an unknown kind.");
  }
}

}  // namespace hostwick
