/*
 * Takes and gives up the exclusive hold on a store directory. Acquiring first reserves the
 * directory's path in a registry of this process, then creates the directory, then locks a file in
 * it with `flock`; a failure after the reservation gives it back. The resulting object owns both
 * the descriptor and the reservation, and its destructor releases them in the reverse order.
 */
#include "sdk/store/store_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include "sdk/store/private_files.hpp"

namespace halvorsine::sdk::store {
namespace {

constexpr const char* kLockFileName = "store.lock";

// The directories held in this process. flock alone would also refuse a second hold from this
// process, but the registry answers with a clearer text and covers the window before the lock
// file exists.
struct HeldDirectories {
  std::mutex mutex;
  std::set<std::string> keys;
};

HeldDirectories& held() {
  static HeldDirectories directories;
  return directories;
}

// Checking and adding are one step under the mutex: `insert` reports false when the key was
// already there, so of two threads only one gets the directory.
bool reserve(const std::string& key) {
  auto& registry = held();
  std::lock_guard lock(registry.mutex);
  return registry.keys.insert(key).second;
}

void release(const std::string& key) {
  auto& registry = held();
  std::lock_guard lock(registry.mutex);
  registry.keys.erase(key);
}

// For failures where waiting does not help: `in_use` is false.
StoreLockFailure failure(std::string text) {
  return {false, Error::local(std::move(text))};
}

Expected<Unit, StoreLockFailure> create_directory(const std::filesystem::path& directory,
                                                  const std::string& location) {
  if (auto made = make_private_directory(directory); !made) {
    return unexpected(
        failure("the store \"" + location + "\" could not be created: " + made.error().message()));
  }
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    return unexpected(failure("the store \"" + location + "\" is not a directory"));
  }
  return Unit{};
}

// Opens and locks the lock file; answers its descriptor.
Expected<int, StoreLockFailure> lock_file(const std::filesystem::path& directory,
                                          const std::string& location) {
  const auto path = directory / kLockFileName;
  // O_CLOEXEC keeps the descriptor out of programs started by this process, which would otherwise
  // hold the lock open too. O_NOFOLLOW makes the open fail if the lock file's name is a symbolic
  // link.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return unexpected(
        failure("the store \"" + location + "\" could not be locked: " + std::strerror(errno)));
  }
  // LOCK_NB answers at once with EWOULDBLOCK instead of waiting for the holder.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before `close`, which may overwrite errno.
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) {
      return unexpected(StoreLockFailure{
          true, Error::local("the store \"" + location + "\" is in use by another process")});
    }
    return unexpected(
        failure("the store \"" + location + "\" could not be locked: " + std::strerror(code)));
  }
  return fd;
}

}  // namespace

Expected<StoreLock, StoreLockFailure> StoreLock::acquire(const std::filesystem::path& directory,
                                                         const std::string& location) {
  // The registry compares path texts, so two spellings of one directory would count as two; hence
  // the canonical parent asked of callers.
  const std::string key = directory.string();
  if (!reserve(key)) {
    return unexpected(StoreLockFailure{
        true, Error::local("the store \"" + location + "\" is already open in this process")});
  }
  auto created = create_directory(directory, location);
  if (!created) {
    // No StoreLock exists yet to do this, and a reservation left behind would make later attempts
    // in this process fail as already open.
    release(key);
    return unexpected(std::move(created.error()));
  }
  auto fd = lock_file(directory, location);
  if (!fd) {
    release(key);
    return unexpected(std::move(fd.error()));
  }
  return StoreLock(key, *fd);
}

// The source is left with no descriptor and an empty key, so its destructor does nothing. The key
// is cleared explicitly because a moved-from string has an unspecified value.
StoreLock::StoreLock(StoreLock&& other) noexcept
    : key_(std::move(other.key_)), fd_(std::exchange(other.fd_, -1)) {
  other.key_.clear();
}

// The descriptor is closed before the key is released. In the other order, another thread could
// reserve the directory while the old `flock` still stood, and be told that another process holds
// the store.
StoreLock::~StoreLock() {
  if (fd_ >= 0)
    ::close(fd_);  // closing the last descriptor releases the flock
  if (!key_.empty())
    release(key_);
}

}  // namespace halvorsine::sdk::store
