// The compositor's GPU as the adapter choice compares it: a device number
// followed through a sysfs tree laid out as the kernel lays out /sys.

#include "oskel-app/compositor_gpu.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

namespace fs = std::filesystem;

class CompositorGpu : public ::testing::Test {
 protected:
  // /sys/dev/char/<major>:<minor>/device leads to the device's own folder.
  void add_device(unsigned major_number, unsigned minor_number, const fs::path& device) {
    const fs::path own = m_root.path() / "devices" / device;
    fs::create_directories(own);
    const fs::path entry =
        chars() / (std::to_string(major_number) + ":" + std::to_string(minor_number));
    fs::create_directories(entry);
    fs::create_directory_symlink(fs::relative(own, entry), entry / "device");
  }
  fs::path chars() const { return m_root.path() / "dev" / "char"; }

  kiv::testkit::TempFolder m_root;
};

TEST_F(CompositorGpu, ADeviceNumberNamesThePciFunctionItsEntryLeadsTo) {
  add_device(226, 128, "pci0000:00/0000:00:02.0/0000:01:00.0");
  add_device(226, 0, "platform/vgem");
  EXPECT_EQ(pci_bus_of_device(makedev(226, 128), chars()), "0000:01:00.0");
  // A GPU that is not on a PCI bus, and a device sysfs does not know, name none.
  EXPECT_EQ(pci_bus_of_device(makedev(226, 0), chars()), std::nullopt);
  EXPECT_EQ(pci_bus_of_device(makedev(226, 129), chars()), std::nullopt);
}

}  // namespace
}  // namespace oskel
