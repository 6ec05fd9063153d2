/*
 * Saves text under a name that must not exist yet: the name is checked, the folder made, and
 * numbered candidates are tried until one can be created. The text is then written and synced, and
 * a failure there removes the new file. Errors travel as text.
 */
#include "apps/desktop/lib/save_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace halvorsine::desktop {
namespace {

namespace fs = std::filesystem;

// Enough to find a free name in any folder a person keeps; beyond that something is wrong.
constexpr int kMaxNameTries = 100;

std::string numbered(std::string_view name, int number) {
  if (number == 1)
    return std::string(name);
  // The last dot splits the name, so "a.tar.gz" becomes "a.tar (2).gz"; a leading dot belongs to
  // the stem, so ".key" becomes ".key (2)".
  const auto dot = name.rfind('.');
  const auto stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  const auto extension = stem.size() == name.size() ? std::string_view{} : name.substr(stem.size());
  return std::string(stem) + " (" + std::to_string(number) + ")" + std::string(extension);
}

std::string error_text(int error) {
  return std::generic_category().message(error);
}

// Writes the whole text; answers the failure text or an empty one.
std::string write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // One call may write only part of the text; the loop sends the remainder.
    const auto written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return error_text(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  // Syncing can report a storage error that the writes did not.
  return ::fsync(fd) == 0 ? std::string() : error_text(errno);
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..")
    return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
      return false;
  }
  return true;
}

std::variant<fs::path, std::string> save_new_file(const fs::path& folder, std::string_view name,
                                                  std::string_view text) {
  if (!is_plain_file_name(name))
    return std::string("not a plain file name");
  std::error_code made;
  fs::create_directories(folder, made);
  if (made)
    return "cannot make the folder " + folder.string() + ": " + made.message();
  for (int number = 1; number <= kMaxNameTries; ++number) {
    const fs::path path = folder / numbered(name, number);
    // O_EXCL makes the existence test and the creation one step, so a file or link that appears
    // meanwhile leads to the next number instead of being overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      return "cannot save " + path.string() + ": " + error_text(errno);
    // The error text is taken before the close, which could change errno.
    auto failure = write_all(fd, text);
    ::close(fd);
    if (!failure.empty()) {
      // A half-written key file would be worse than none.
      std::error_code ignored;
      fs::remove(path, ignored);
      return "cannot save " + path.string() + ": " + failure;
    }
    return path;
  }
  return "no free file name in " + folder.string();
}

}  // namespace halvorsine::desktop
