#pragma once

#include <string_view>

namespace halvorsine::desktop {

// The updater's build settings (CMake cache options), both empty unless the build sets them:
// the release registry's address of the program (without a trailing slash) and the minisign
// public key its packages are signed with. Without both, the program never looks for updates.
std::string_view update_package_url();
std::string_view update_public_key();

}  // namespace halvorsine::desktop
