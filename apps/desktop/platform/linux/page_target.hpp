#pragma once

#include <atomic>
#include <cstdint>

typedef struct _WebKitWebView WebKitWebView;

namespace halvorsine::desktop {

// The main window's web view as channels and events see it. `generation` counts the page
// loads that were committed, so a channel made by one page never reaches the next one.
struct PageTarget {
  WebKitWebView* view = nullptr;  // main thread only; null once the window is gone
  std::atomic<std::uint64_t> generation{0};
};

}  // namespace halvorsine::desktop
