/*
 * Supplies the default update host and public key as string views.
 */
#include "kiv-account/update_config.h"

namespace kiv::account {

std::string_view default_update_host() {
  return KIV_UPDATE_HOST;
}

std::string_view default_update_public_key() {
  return KIV_UPDATE_PUBLIC_KEY;
}

}  // namespace kiv::account
