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
  // The folder holds every account's stores and the program's own files: the owner's only,
  // whatever the umask made it or an older program left it. Its parents are the system's.
  if (!error)
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  if (error)
    return directory.string() + ": " + error.message();
  std::filesystem::current_path(directory, error);
  if (error)
    return directory.string() + ": " + error.message();
  return std::nullopt;
}

}  // namespace halvorsine::desktop
