#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace halvorsine::desktop {

// A name the page may give a saved file: one plain name (no folder separators, not "." or
// "..", no control characters, at most 255 bytes), so that it can only name a file inside the
// folder it is saved into.
bool is_plain_file_name(std::string_view name);

// Saves `text` as a new file in `folder` (made when missing), readable by its owner only. A
// name that is taken gets " (2)", " (3)"… before its extension: an earlier file, perhaps another
// account's recovery key, is never replaced. Answers the new file's path or the failure text.
std::variant<std::filesystem::path, std::string> save_new_file(const std::filesystem::path& folder,
                                                               std::string_view name,
                                                               std::string_view text);

}  // namespace halvorsine::desktop
