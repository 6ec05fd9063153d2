#include "apps/desktop/lib/data_directory.hpp"

#include <glib.h>

#include <system_error>

#include "apps/desktop/lib/app_config.hpp"

namespace halvorsine::desktop {

std::filesystem::path app_data_directory() {
  return std::filesystem::path(g_get_user_data_dir()) / std::string(kAppIdentifier);
}

std::optional<std::string> enter_data_directory(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error)
    return directory.string() + ": " + error.message();
  std::filesystem::current_path(directory, error);
  if (error)
    return directory.string() + ": " + error.message();
  return std::nullopt;
}

}  // namespace halvorsine::desktop
