#pragma once

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPermissionRequest WebKitPermissionRequest;

namespace halvorsine::desktop {

// The web view's permission-request handler: grants microphone, camera and geolocation to the
// application's own page; answers FALSE (the web view's default handling) for everything else.
int answer_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, void*);

}  // namespace halvorsine::desktop
