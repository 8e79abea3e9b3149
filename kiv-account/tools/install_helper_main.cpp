// kiv-update-install <platform> <package> <version> <sha256> <size> <signature>
#include <cstdlib>
#include <string>
#include <vector>

#include "kiv-account/install_helper.h"

int main(int argc, char** argv) {
  // Run as root through pkexec: the package tools come from the system's
  // own folders only.
  ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return kiv::account::run_install_helper(arguments);
}
