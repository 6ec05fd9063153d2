/*
 * Reduces a location to one directory name and removes that directory below the current one. Each
 * step guards the next: the name is checked before the holders are asked, they let go before files
 * are removed, and the cached key is forgotten only once removal has succeeded.
 */
#include "apps/desktop/lib/delete_store.hpp"

#include <filesystem>
#include <system_error>

#include "sdk/store/store_key_cache.hpp"

namespace halvorsine::desktop {

std::optional<std::string> store_directory_name(std::string_view location) {
  if (!location.empty() && location.back() == '/')
    location.remove_suffix(1);
  if (location.empty() || location == "." || location == "..")
    return std::nullopt;
  if (location.find('/') != std::string_view::npos)
    return std::nullopt;
  // System calls end a path at the first NUL, so "a\0b" would act on "a".
  if (location.find('\0') != std::string_view::npos)
    return std::nullopt;
  return std::string(location);
}

std::optional<std::string> delete_store(std::string_view location, StoreHolders& holders) {
  auto name = store_directory_name(location);
  if (!name)
    return "invalid store location";
  if (!holders.release_store(*name))
    return std::string(kStoreStillInUse);
  std::error_code error;
  std::filesystem::remove_all(std::filesystem::path(*name), error);
  if (error && error != std::errc::no_such_file_or_directory)
    return error.message();
  // The store's derived key goes with it.
  if (auto cache = sdk::store::store_key_cache())
    cache->forget(*name);
  return std::nullopt;
}

}  // namespace halvorsine::desktop
