/*
 * The software override is judged first, then the directory is scanned for a render node; the
 * overload without arguments supplies the real directory and environment.
 */
#include "apps/desktop/lib/gpu_rendering.hpp"

#include <cstdlib>
#include <system_error>

namespace halvorsine::desktop {

bool gpu_rendering_available(const std::filesystem::path& dri_directory,
                             std::optional<std::string_view> always_software) {
  if (always_software && !always_software->empty() && *always_software != "0")
    return false;
  std::error_code error;
  // A directory that is missing or fails midway sets the error code and ends the loop, so the
  // answer is false.
  for (std::filesystem::directory_iterator it(dri_directory, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD"))
      return true;
  }
  return false;
}

bool gpu_rendering_available() {
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  return gpu_rendering_available(
      "/dev/dri", software ? std::optional<std::string_view>(software) : std::nullopt);
}

}  // namespace halvorsine::desktop
