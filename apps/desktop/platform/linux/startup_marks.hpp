#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace halvorsine::desktop {

// While the start-up trace is on, lets the page add its own steps to the launch's time line
// (`window.webkit.messageHandlers.startupMark.postMessage(step)`); does nothing otherwise, so
// the page finds no handler.
void receive_startup_marks(WebKitWebView* view);

}  // namespace halvorsine::desktop
