#pragma once

// Move-only owners of Win32 handles, so that every early return and exception closes them.

#include <windows.h>

#include <utility>

namespace hostwick {

// Owns one handle of the kind `Traits` describes: `Traits::Handle` is its type,
// `Traits::IsValid` tells a held handle from "no handle", and `Traits::Close` releases it.
// "No handle" is the value-initialised `Handle` unless `Traits::Invalid()` names another (the
// security package's handles are structs whose empty value is all ones).
template <typename Traits>
class ScopedGeneric {
 public:
  using Handle = typename Traits::Handle;

  ScopedGeneric() = default;
  explicit ScopedGeneric(Handle handle) : handle_(handle) {}
  ScopedGeneric(ScopedGeneric&& other) noexcept : handle_(other.Take()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    if (this != &other) Reset(other.Take());
    return *this;
  }
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;
  ~ScopedGeneric() { Reset(); }

  // Whether a handle is held.
  bool IsValid() const { return Traits::IsValid(handle_); }

  // The held handle, still owned by this object.
  Handle Get() const { return handle_; }

  // The held handle's own storage, for calls that take a handle by pointer and leave it as it
  // is (the security package's); still owned by this object.
  Handle* Address() { return &handle_; }

  // Gives up ownership and returns the handle.
  Handle Take() { return std::exchange(handle_, None()); }

  // Closes the held handle, if any, and takes `handle` in its place.
  void Reset(Handle handle = None()) {
    if (IsValid()) Traits::Close(handle_);
    handle_ = handle;
  }

  // Closes the held handle and returns where a call that hands out a new one stores it.
  Handle* Receive() {
    Reset();
    return &handle_;
  }

 private:
  static Handle None() {
    if constexpr (requires { Traits::Invalid(); }) {
      return Traits::Invalid();
    } else {
      return Handle{};
    }
  }

  Handle handle_ = None();
};

struct KernelHandleTraits {
  using Handle = HANDLE;
  // Both NULL and INVALID_HANDLE_VALUE mean "no handle": the API returns either, by function.
  static bool IsValid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static void Close(HANDLE handle) { ::CloseHandle(handle); }
};

// Owns one kernel handle.
using ScopedHandle = ScopedGeneric<KernelHandleTraits>;

struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static bool IsValid(HLOCAL memory) { return memory != nullptr; }
  static void Close(HLOCAL memory) { ::LocalFree(memory); }
};

// Owns memory that a Win32 call allocated with LocalAlloc (a security descriptor, a SID's text).
using ScopedLocalMemory = ScopedGeneric<LocalMemoryTraits>;

struct FindTraits {
  using Handle = HANDLE;
  static bool IsValid(HANDLE find) { return find != nullptr && find != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE find) { ::FindClose(find); }
};

// Owns one search of FindFirstFileW.
using ScopedFind = ScopedGeneric<FindTraits>;

struct MappedViewTraits {
  using Handle = void*;
  static bool IsValid(void* view) { return view != nullptr; }
  static void Close(void* view) { ::UnmapViewOfFile(view); }
};

// Owns one view of MapViewOfFile.
using ScopedMappedView = ScopedGeneric<MappedViewTraits>;

struct RegistryKeyTraits {
  using Handle = HKEY;
  static bool IsValid(HKEY key) { return key != nullptr; }
  static void Close(HKEY key) { ::RegCloseKey(key); }
};

// Owns one open registry key.
using ScopedRegistryKey = ScopedGeneric<RegistryKeyTraits>;

}  // namespace hostwick
