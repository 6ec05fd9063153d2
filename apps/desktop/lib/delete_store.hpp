#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "apps/desktop/lib/store_holders.hpp"

namespace halvorsine::desktop {

// The store directory name of a location: exactly one plain name, one trailing "/" allowed.
// None for an empty, rooted, multi-component, "." or ".." location.
std::optional<std::string> store_directory_name(std::string_view location);

// The failure of a deletion whose store a client still holds.
inline constexpr std::string_view kStoreStillInUse =
    "the store is still in use by a running client and was not deleted";

// Deletes the store directory `location` inside the current directory (the application data
// directory), after `holders` has released it. A missing directory is success. A store that
// cannot be released is not touched: deleting it under a running client would lose that
// client's next writes silently. Answers the failure text, or none on success.
std::optional<std::string> delete_store(std::string_view location, StoreHolders& holders);

}  // namespace halvorsine::desktop
