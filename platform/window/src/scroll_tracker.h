#pragma once
// Smooth scrolling on X11 (XInput 2.1): a scrolling device reports absolute
// positions of its scroll valuators; the scroll is the change since the last
// report, in units of the valuator's increment (one wheel notch).

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kiv::window::detail {

class ScrollTracker {
 public:
  struct Axis {
    int number = 0;  // the valuator's index
    bool vertical = true;
    double increment = 1;
  };

  void set_axes(int device, std::vector<Axis> axes);
  bool knows(int device) const { return m_devices.contains(device); }
  // The device's valuators may have moved while the pointer was elsewhere
  // (or the device changed): the next report only sets the base again.
  void reset();
  void forget(int device) { m_devices.erase(device); }

  // Valuator numbers and values from one motion report. Returns the scroll
  // in notches, positive y up and positive x left, or nothing when no scroll
  // valuator moved.
  std::optional<std::pair<double, double>> motion(
      int device, const std::vector<std::pair<int, double>>& values);

 private:
  struct Device {
    std::vector<Axis> axes;
    std::map<int, double> last;
  };
  std::map<int, Device> m_devices;
};

}  // namespace kiv::window::detail
