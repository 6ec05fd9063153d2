#pragma once

#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "apps/desktop/capture/screen_capture.hpp"

namespace halvorsine::desktop {

// Whether the X server that $DISPLAY names answers.
bool x11_capture_available();

// Checks the target on the X server that $DISPLAY names and starts a thread that reads its
// pixels about 30 times a second into the slot until `stop` is set: a screen through the
// RandR monitor of that name, a window through its off-screen copy (so windows in front of
// it do not show), both through shared memory where the server offers it, with the pointer
// drawn in.
std::variant<std::thread, std::string> start_x11_frame_grabber(const CaptureTarget& target,
                                                               std::shared_ptr<FrameSlot> slot,
                                                               CaptureStopFlag stop);

// Capture on this system: pictures from the X server, sound from the sound server, JPEG from
// libjpeg.
CapturePlatform make_linux_capture_platform();

}  // namespace halvorsine::desktop
