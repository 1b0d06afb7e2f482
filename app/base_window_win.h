#pragma once

#include <windows.h>

namespace hostwick {

// Registers the window class `name` of `instance` with `procedure`, the arrow pointer, the
// dialog background and the icon resource `icon_id` in its two sizes (none when 0), unless it is
// registered already; false when it cannot be. BaseWindow's, one for every class.
bool RegisterWindowClassOnce(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                             WORD icon_id);

// What every window of the program shares: the registration of its window class and the class's
// procedure, which finds the object behind the window and hands it each message. `Derived`
// registers its class with RegisterWindowClass, passes itself as CreateWindowExW's creation
// parameter, and answers
// `LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam)`; it may also answer
// `void OnFinalMessage()`, called once the window has gone (a window that owns itself deletes
// itself there). No exception may leave HandleMessage: it would cross the system's code.
template <class Derived>
class BaseWindow {
 public:
  // The window, or null before it is created and after it is destroyed.
  HWND hwnd() const { return hwnd_; }

  // Registers the class `name` of `instance` with WindowProc (RegisterWindowClassOnce).
  static bool RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WORD icon_id = 0) {
    return RegisterWindowClassOnce(instance, name, &WindowProc, icon_id);
  }

 protected:
  BaseWindow() = default;
  ~BaseWindow() = default;
  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;

  // The object learns its window at WM_NCCREATE, the first message that carries the creation
  // parameter; the few that come before it go to DefWindowProcW. After WM_NCDESTROY, the last
  // message, the window and the object forget each other.
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Derived* self = nullptr;
    if (message == WM_NCCREATE) {
      self = static_cast<Derived*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      static_cast<BaseWindow*>(self)->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
      self = reinterpret_cast<Derived*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    const LRESULT result = self->HandleMessage(message, wparam, lparam);
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      static_cast<BaseWindow*>(self)->hwnd_ = nullptr;
      // The object's last sight of the window; after it, `self` may be gone.
      self->OnFinalMessage();
    }
    return result;
  }

  // Called once the window has gone; does nothing unless `Derived` has its own.
  void OnFinalMessage() {}

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace hostwick
