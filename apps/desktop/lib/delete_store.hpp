#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "apps/desktop/lib/store_holders.hpp"

namespace halvorsine::desktop {

// The store directory name of a location: exactly one plain name, one trailing "/" allowed.
// None for an empty, rooted, multi-component, "." or ".." location.
std::optional<std::string> store_directory_name(std::string_view location);

// Deletes the store directory `location` inside the current directory (the application data
// directory), after `holders` has released it. A missing directory is success. Answers the
// failure text, or none on success.
std::optional<std::string> delete_store(std::string_view location, StoreHolders& holders);

}  // namespace halvorsine::desktop
