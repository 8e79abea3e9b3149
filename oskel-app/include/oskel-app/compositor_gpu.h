#pragma once
// The GPU the desktop compositor renders on, as a PCI bus identifier
// ("0000:01:00.0"), so that the adapter choice can prefer the same GPU and
// frames need not cross between devices on their way to the screen.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "window/window.h"

namespace oskel {

// The PCI bus identifier of a character device: where the "device" link of
// its entry under `char_devices` (the kernel's "/sys/dev/char") leads; none
// when the entry is missing or the device is not a PCI function.
std::optional<std::string> pci_bus_of_device(
    std::uint64_t device, const std::filesystem::path& char_devices = "/sys/dev/char");

// Worked out from the first window that asks and kept for the process: the
// compositor's device as its Wayland dmabuf feedback names it; none on X11 or
// when it cannot be found.
const std::optional<std::string>& compositor_gpu_identifier(const kiv::window::Window& window);

}  // namespace oskel
