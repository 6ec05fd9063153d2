// The dev host built without the shell's capture code: nothing to list, nothing to capture.
#include "tests/devhost/devhost_services.hpp"

namespace halvorsine::devhost {

std::shared_ptr<desktop::CaptureSourceLister> DevHostServices::capture_sources() {
  return nullptr;
}

std::optional<desktop::CapturePlatform> DevHostServices::capture_platform() {
  return std::nullopt;
}

}  // namespace halvorsine::devhost
