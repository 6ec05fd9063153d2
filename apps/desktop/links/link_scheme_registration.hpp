#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace halvorsine::desktop {

enum class LinkSchemeRegistration { already_ours, written };

// Makes `program` the handler of the application's link scheme in the desktop entry of
// `applications` (the user's applications folder): writes the entry when it is missing or its
// Exec line names another program, and leaves it untouched when it already names `program`.
// The entry is written whole to a temporary file and then renamed over the old one. Answers
// what happened, or the file-system failure.
std::variant<LinkSchemeRegistration, std::string> register_link_scheme(
    const std::filesystem::path& applications, const std::filesystem::path& program);

// The entry's file name in the applications folder: the application's identifier and
// ".desktop".
inline constexpr std::string_view kLinkSchemeEntryName = "org.halvorsine.desktop.desktop";

// The Exec line that starts `program` with a link: the path quoted and escaped by the desktop
// entry rules, then " %u".
std::string desktop_entry_exec_line(const std::filesystem::path& program);

}  // namespace halvorsine::desktop
