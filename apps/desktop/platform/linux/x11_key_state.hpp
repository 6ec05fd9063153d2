#pragma once

#include <memory>

#include "apps/desktop/push_to_talk/push_to_talk.hpp"

namespace halvorsine::desktop {

// The X server's keyboard state on a display connection of its own (the one $DISPLAY names);
// none when no X server answers, as under a Wayland session without X support.
std::unique_ptr<KeyStateReader> open_x11_key_state();

}  // namespace halvorsine::desktop
