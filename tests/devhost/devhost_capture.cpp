// The dev host's capture: the shell's own X11 and PulseAudio capture code.
#include "apps/desktop/platform/linux/x11_capture_sources.hpp"
#include "apps/desktop/platform/linux/x11_frame_grabber.hpp"
#include "tests/devhost/devhost_services.hpp"

namespace halvorsine::devhost {

std::shared_ptr<desktop::CaptureSourceLister> DevHostServices::capture_sources() {
  return desktop::make_x11_capture_sources();
}

std::optional<desktop::CapturePlatform> DevHostServices::capture_platform() {
  return desktop::make_linux_capture_platform();
}

}  // namespace halvorsine::devhost
