// A window as the code that opened it holds it. The toolkit owns and destroys its windows; a
// handle carries the window's serial number besides its address, so the toolkit can tell a
// handle to a window already taken away (a restart, popups closed together) and ignore it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk {

class Window;

class WindowHandle {
 public:
  constexpr WindowHandle() = default;
  constexpr WindowHandle(std::nullptr_t) {}
  constexpr WindowHandle(Window* window, uint64_t serial) : window_(window), serial_(serial) {}

  // Whether the handle was given a window; the window itself may be gone (Toolkit::IsOpen).
  explicit constexpr operator bool() const { return window_ != nullptr; }
  constexpr bool operator==(const WindowHandle&) const = default;
  constexpr bool operator==(std::nullptr_t) const { return window_ == nullptr; }

 private:
  friend class Toolkit;
  Window* window_ = nullptr;
  uint64_t serial_ = 0;
};

}  // namespace tk
