#include "oskel-app/compositor_gpu.h"

#include <sys/sysmacros.h>

#include <cctype>
#include <mutex>
#include <string_view>
#include <system_error>

namespace oskel {

namespace {

// dddd:bb:dd.f in hexadecimal, the kernel's name for a PCI function.
bool is_pci_address(std::string_view name) {
  if (name.size() != 12) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool separator = i == 4 || i == 7 || i == 10;
    if (separator) {
      if (c != (i == 10 ? '.' : ':')) return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> pci_bus_of_device(std::uint64_t device,
                                             const std::filesystem::path& char_devices) {
  const auto number = static_cast<dev_t>(device);
  const std::string entry = std::to_string(major(number)) + ":" + std::to_string(minor(number));
  std::error_code error;
  const std::filesystem::path target =
      std::filesystem::canonical(char_devices / entry / "device", error);
  if (error) return std::nullopt;
  std::string name = target.filename().string();
  if (!is_pci_address(name)) return std::nullopt;
  return name;
}

const std::optional<std::string>& compositor_gpu_identifier(const kiv::window::Window& window) {
  static std::once_flag once;
  static std::optional<std::string> identifier;
  std::call_once(once, [&] {
    if (const auto device = window.compositor_device()) identifier = pci_bus_of_device(*device);
  });
  return identifier;
}

}  // namespace oskel
