/*
 * Sorts a WebKit permission request into a PermissionKind and lets decide_permission judge it
 * together with the address the view currently shows. Only a grant is answered here; a refusal, or
 * a view without an address, leaves the request untouched for WebKit.
 */
#include "apps/desktop/platform/linux/permission_hook.hpp"

#include <webkit2/webkit2.h>

#include "apps/desktop/lib/permission_policy.hpp"

namespace halvorsine::desktop {

namespace {

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
    return PermissionKind::geolocation;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // Screen capture through the web view is not one of the granted kinds.
    if (webkit_user_media_permission_is_for_display_device(media))
      return PermissionKind::other;
    // Video is tested before audio, so a request for both devices is judged as camera.
    if (webkit_user_media_permission_is_for_video_device(media))
      return PermissionKind::camera;
    if (webkit_user_media_permission_is_for_audio_device(media))
      return PermissionKind::microphone;
  }
  return PermissionKind::other;
}

}  // namespace

int answer_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, void*) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!uri)
    return FALSE;
  if (decide_permission(kind_of(request), uri) != PermissionAnswer::grant)
    return FALSE;
  // TRUE tells WebKit that the request has been answered.
  webkit_permission_request_allow(request);
  return TRUE;
}

}  // namespace halvorsine::desktop
