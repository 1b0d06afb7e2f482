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

}  // namespace hostwick
