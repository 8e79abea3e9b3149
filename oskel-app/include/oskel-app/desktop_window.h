#pragma once
// The interface through which the developer tooling's virtual desktop
// drives a window without an OS window. The desktop tooling fills in its
// operations; the runner only hands built windows over.

namespace oskel {

class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;
};

}  // namespace oskel
