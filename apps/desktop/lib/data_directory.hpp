#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvorsine::desktop {

// The per-user application data directory: the XDG data directory joined with the
// application identifier.
std::filesystem::path app_data_directory();

// Creates `directory` with its missing parents (an existing one keeps its contents), sets it
// to 0700 (the parents are left as they are) and makes it the process's current directory. Answers
// the failure text, or none.
std::optional<std::string> enter_data_directory(const std::filesystem::path& directory);

}  // namespace halvorsine::desktop
