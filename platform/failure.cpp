#include "platform/failure.h"

#include <exception>
#include <new>
#include <utility>

namespace hostwick {

Failure::Failure(long number, Text description)
    : number_(number), description_(std::move(description)) {
  narrow_ = std::to_string(number_) + ": ";
  for (wchar_t c : description_) {
    narrow_ += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
}

Failure::Failure(long number, Text description, std::vector<Failure> causes)
    : Failure(number, std::move(description)) {
  causes_ = std::move(causes);
}

Failure Failure::HttpStatus(long status, Text description) {
  Failure failure(status, std::move(description));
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
    return Failure(kOutOfMemory, L"Not enough memory to finish the action.");
  } catch (const std::exception& e) {
    Text description = L"Unexpected error: ";
    for (const char* c = e.what(); *c; ++c) description.push_back(static_cast<unsigned char>(*c));
    return Failure(kInternalError, description);
  } catch (...) {
    return Failure(kInternalError, L"Unexpected error of an unknown kind.");
  }
}

}  // namespace hostwick
