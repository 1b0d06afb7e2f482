#include "platform/failure.h"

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

Failure Failure::About(Text subject) const {
  Failure about = *this;
  about.subject_ = std::move(subject);
  return about;
}

}  // namespace hostwick
