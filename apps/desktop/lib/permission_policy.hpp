#pragma once

#include <string_view>

namespace halvorsine::desktop {

enum class PermissionKind { microphone, camera, geolocation, other };
enum class PermissionAnswer { grant, default_handling };

// Microphone, camera and geolocation are granted without a prompt, but only while the web view
// shows the application's own origin; everything else is left to the web view's own handling.
// The web view never delegates these permissions to a frame of another origin: its permissions
// policy keeps them to the top-level document unless the page itself hands them on, which the
// application's page does not do.
PermissionAnswer decide_permission(PermissionKind kind, std::string_view page_uri);

}  // namespace halvorsine::desktop
