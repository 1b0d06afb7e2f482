#pragma once

// Move-only owners of Win32 handles, so that every early return and exception closes them.

#include <windows.h>

#include <utility>

namespace hostwick {

// Owns one kernel handle; both NULL and INVALID_HANDLE_VALUE count as "no handle".
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Take()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Take());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { Reset(); }

  // Whether a handle is held.
  bool IsValid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  // The held handle, still owned by this object.
  HANDLE Get() const { return handle_; }

  // Gives up ownership and returns the handle.
  HANDLE Take() { return std::exchange(handle_, nullptr); }

  // Closes the held handle, if any, and takes `handle` in its place.
  void Reset(HANDLE handle = nullptr) {
    if (IsValid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace hostwick
