#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace halvorsine::desktop {

class AppShell;

// Serves the page's origin: GET for the embedded assets, POST under the command path for the
// shell's commands, which only the application's own page may send.
void register_page_scheme(WebKitWebContext* context, AppShell& shell);

}  // namespace halvorsine::desktop
