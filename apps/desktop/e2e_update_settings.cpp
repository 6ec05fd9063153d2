// The updater's settings of the end-to-end test build, from its environment, so a test can
// point the real shell at a release registry and a key of its own. Never shipped.
#include <cstdlib>

#include "apps/desktop/update/update_settings.hpp"

namespace halvorsine::desktop {

namespace {

std::string_view from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string_view update_package_url() {
  return from_environment("HALVORSINE_E2E_UPDATE_URL");
}

std::string_view update_public_key() {
  return from_environment("HALVORSINE_E2E_UPDATE_KEY");
}

}  // namespace halvorsine::desktop
