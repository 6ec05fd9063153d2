/*
 * Decides by comparing the page address with the application's origin as text.
 */
#include "apps/desktop/lib/permission_policy.hpp"

#include "apps/desktop/lib/app_config.hpp"

namespace halvorsine::desktop {

PermissionAnswer decide_permission(PermissionKind kind, std::string_view page_uri) {
  if (kind == PermissionKind::other)
    return PermissionAnswer::default_handling;
  // The strict size comparison keeps the last index in range; the bare origin without a slash is
  // therefore not granted.
  const bool own_origin = page_uri.size() > kPageOrigin.size() &&
                          page_uri.substr(0, kPageOrigin.size()) == kPageOrigin &&
                          page_uri[kPageOrigin.size()] == '/';
  return own_origin ? PermissionAnswer::grant : PermissionAnswer::default_handling;
}

}  // namespace halvorsine::desktop
