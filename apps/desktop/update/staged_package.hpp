#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "apps/desktop/update/minisign.hpp"

namespace halvorsine::desktop {

// Keeps a downloaded package in `staging` only once its signature holds: the bytes go to a
// temporary file there, the file's content is checked against `key`, and only then is it
// renamed to the staged package, whose path is answered. On any failure the temporary file is
// removed and the staged package from before is left alone. `bytes` is released once written,
// so the package is held in memory once at a time.
std::variant<std::filesystem::path, std::string> stage_signed_package(
    const std::filesystem::path& staging, std::string bytes, std::string_view signature,
    const MinisignKey& key);

// Removes what an earlier run left in the staging folder: downloads are not kept across runs.
void clear_staging(const std::filesystem::path& staging);

}  // namespace halvorsine::desktop
