/*
 * Sets owner-only modes on a store's directory, on the regular files directly in it, or on one
 * file named by path.
 */
#include "sdk/store/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace halvorsine::sdk::store {
namespace {

Error failure(const std::error_code& error) {
  return Error::local("the store's files could not be made private: " + error.message());
}

Error failure_of_errno() {
  return failure(std::error_code(errno, std::generic_category()));
}

}  // namespace

Expected<Unit, Error> make_private_directory(const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directory(directory, error);
  // An existing directory is no error to create_directory, so it is narrowed too, and before its
  // entries are.
  if (!error)
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error)
    return unexpected(failure(error));
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    // symlink_status looks at the entry itself, so a link does not pass for the file it points to.
    if (entry->symlink_status(error).type() != fs::file_type::regular || error)
      continue;
    fs::permissions(entry->path(), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace, error);
  }
  if (error)
    return unexpected(failure(error));
  return Unit{};
}

Expected<Unit, Error> make_private_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return unexpected(failure_of_errno());
  // The mode given to open applies only to a file it creates; fchmod also narrows one that was
  // there.
  const bool narrowed = ::fchmod(fd, 0600) == 0;
  // Saved before close, which may overwrite errno.
  const int code = errno;
  ::close(fd);
  if (!narrowed)
    return unexpected(failure(std::error_code(code, std::generic_category())));
  return Unit{};
}

}  // namespace halvorsine::sdk::store
