#pragma once

// Move-only owners for COM: an interface pointer, a BSTR, and COM's initialisation on a thread.

#include <windows.h>

#include <oleauto.h>

#include "platform/text.h"

namespace hostwick {

// Owns one COM interface pointer.
template <typename Interface>
class ScopedComPtr {
 public:
  ScopedComPtr() = default;
  ScopedComPtr(const ScopedComPtr&) = delete;
  ScopedComPtr& operator=(const ScopedComPtr&) = delete;
  ~ScopedComPtr() {
    if (pointer_) pointer_->Release();
  }

  Interface* operator->() const { return pointer_; }
  Interface* Get() const { return pointer_; }

  // Where a COM call stores the interface it hands out.
  void** Receive() { return reinterpret_cast<void**>(&pointer_); }
  Interface** ReceiveTyped() { return &pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// Owns one BSTR.
class ScopedBstr {
 public:
  ScopedBstr() = default;
  explicit ScopedBstr(TextView text)
      : bstr_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  ~ScopedBstr() { ::SysFreeString(bstr_); }

  BSTR Get() const { return bstr_; }

  // Where a COM call stores the BSTR it hands out.
  BSTR* Receive() {
    ::SysFreeString(bstr_);
    bstr_ = nullptr;
    return &bstr_;
  }

  // The text, empty for a null BSTR.
  Text ToText() const { return bstr_ ? Text(bstr_, ::SysStringLen(bstr_)) : Text(); }

 private:
  BSTR bstr_ = nullptr;
};

// Keeps COM initialised on this thread for one call, when it was not already.
class ScopedComInitializer {
 public:
  ScopedComInitializer()
      : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ScopedComInitializer(const ScopedComInitializer&) = delete;
  ScopedComInitializer& operator=(const ScopedComInitializer&) = delete;
  ~ScopedComInitializer() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }

  // COM can be used: this call initialised it or it already was, in either threading model.
  bool Usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

  // Why COM cannot be used, when it cannot.
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace hostwick
