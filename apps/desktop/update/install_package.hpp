#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace halvorsine::desktop {

// Installs an update package (a tar archive of the program's folder) over the program whose
// executable is `program_file`, then calls `restart` with the new executable. The archive is
// unpacked beside the program's folder and checked to hold the executable; only then are the
// two folders swapped, so a failure at any step leaves the program's files as they were.
// Answers the failure, or none once `restart` was called.
std::optional<std::string> install_package(
    const std::filesystem::path& package, const std::filesystem::path& program_file,
    const std::function<void(const std::filesystem::path&)>& restart);

}  // namespace halvorsine::desktop
