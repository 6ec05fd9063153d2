#pragma once

#include <memory>

#include "apps/desktop/capture/capture_sources.hpp"

namespace halvorsine::desktop {

// The monitors (through RandR) and the window manager's client windows of the X server that
// $DISPLAY names, each listing on a display connection of its own.
std::shared_ptr<CaptureSourceLister> make_x11_capture_sources();

}  // namespace halvorsine::desktop
