/*
 * Keeps one desktop entry pointing at the given program. Registration compares the Exec line on
 * disk with the one it would write, and makes the folder and replaces the file when they differ.
 * Both the comparison and the new text use desktop_entry_exec_line, so a change to its output
 * makes entries written before count as another program's.
 */
#include "apps/desktop/links/link_scheme_registration.hpp"

#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "apps/desktop/lib/app_config.hpp"

namespace halvorsine::desktop {

namespace {

namespace fs = std::filesystem;

// The header spells the name out as a literal; this stops the build when it and the identifier
// drift apart.
static_assert(kLinkSchemeEntryName.starts_with(kAppIdentifier) &&
              kLinkSchemeEntryName.substr(kAppIdentifier.size()) == ".desktop");

// Inside a quoted Exec argument ", `, $ and \ are escaped with a backslash, and a literal %
// is doubled (it would start a field code).
std::string quote_exec_argument(const std::string& argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    if (c == '%')
      quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

// The string-value escapes of desktop entries, applied to the whole value after quoting.
std::string escape_string_value(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      // Quoting has already put a backslash before a "$", and it is doubled here: /x/$H is first
      // "/x/\$H" and ends as "/x/\\$H".
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string entry_text(const fs::path& program) {
  const std::string identifier(kAppIdentifier);
  // The x-scheme-handler type ties links of the scheme to this entry.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         std::string(kProductName) +
         "\n"
         "GenericName=Matrix chat\n"
         "Comment=Chat on Matrix\n" +
         desktop_entry_exec_line(program) +
         "\n"
         "Icon=" +
         identifier +
         "\n"
         "Terminal=false\n"
         "Categories=Network;InstantMessaging;Chat;\n"
         "MimeType=x-scheme-handler/" +
         identifier +
         ";\n"
         "StartupNotify=true\n"
         "StartupWMClass=" +
         identifier + "\n";
}

// The Exec line of the entry's main group, or none.
std::optional<std::string> existing_exec_line(const fs::path& entry) {
  // A file that cannot be opened yields no lines, so the answer is none.
  std::ifstream in(entry);
  std::string line;
  bool in_main_group = false;
  while (std::getline(in, line)) {
    // Another group's header clears the flag, so the Exec line of a "[Desktop Action x]" group is
    // not taken for the main one.
    if (line.starts_with("["))
      in_main_group = line == "[Desktop Entry]";
    else if (in_main_group && line.starts_with("Exec="))
      return line;
  }
  return std::nullopt;
}

std::optional<std::string> write_whole(const fs::path& entry, const std::string& text) {
  // The temporary lies beside the entry, because a rename cannot cross file systems.
  const auto temporary = fs::path(entry).concat(".new");
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << text;
    // Closing before the test lets a failed flush show in the stream's state.
    out.close();
    if (!out)
      return "cannot write " + temporary.string();
  }
  std::error_code error;
  fs::rename(temporary, entry, error);
  if (error) {
    // The message is built first because the removal below overwrites `error`.
    auto failure = "cannot write " + entry.string() + ": " + error.message();
    fs::remove(temporary, error);
    return failure;
  }
  return std::nullopt;
}

}  // namespace

std::string desktop_entry_exec_line(const fs::path& program) {
  // The field code is added last and outside the quotes; passed through the quoting, its "%" would
  // be doubled and stand for itself.
  return "Exec=" + escape_string_value(quote_exec_argument(program.string())) + " %u";
}

std::variant<LinkSchemeRegistration, std::string> register_link_scheme(const fs::path& applications,
                                                                       const fs::path& program) {
  const auto entry = applications / kLinkSchemeEntryName;
  // An empty optional equals no string, so a missing entry goes on to be written.
  if (existing_exec_line(entry) == desktop_entry_exec_line(program))
    return LinkSchemeRegistration::already_ours;
  std::error_code error;
  fs::create_directories(applications, error);
  if (error)
    return "cannot make " + applications.string() + ": " + error.message();
  if (auto failure = write_whole(entry, entry_text(program)))
    return *failure;
  return LinkSchemeRegistration::written;
}

}  // namespace halvorsine::desktop
