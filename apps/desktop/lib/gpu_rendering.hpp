#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace halvorsine::desktop {

// Whether the web view's compositing can run on a graphics device: a DRM render node
// (`renderD*`) exists in `dri_directory` and `LIBGL_ALWAYS_SOFTWARE` (its value when set) does
// not ask for software rendering. Without one, GL is emulated on the processor, where the
// compositor's shader compiling and drawing cost the web process far more processor time and
// memory than drawing without compositing.
bool gpu_rendering_available(const std::filesystem::path& dri_directory,
                             std::optional<std::string_view> always_software);

// The same for this machine: /dev/dri and the process's environment.
bool gpu_rendering_available();

}  // namespace halvorsine::desktop
