#pragma once

#include <functional>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace halvorsine::desktop {

// Lets WebDriver drive the program: allows automation on the context and hands every
// automation session the main web view that `main_view` answers.
void enable_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view);

}  // namespace halvorsine::desktop
