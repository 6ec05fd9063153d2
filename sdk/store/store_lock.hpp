#pragma once

#include <filesystem>
#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::store {

struct StoreLockFailure {
  bool in_use = false;  // another client holds the store: waiting may help
  Error error;
};

// Exclusive hold of one store directory, so that two clients never share a store: an entry in
// this process's registry of held directories, and an exclusive `flock` on the directory's
// lock file, which every other process respects. Creates the directory if it is missing, and
// keeps it and its files owner-only (`make_private_directory`). Released when destroyed; the lock
// file stays (removing it would race).
class StoreLock {
 public:
  // `directory` is absolute with a canonical parent; `location` names it in error texts.
  static Expected<StoreLock, StoreLockFailure> acquire(const std::filesystem::path& directory,
                                                       const std::string& location);

  StoreLock(StoreLock&& other) noexcept;
  StoreLock& operator=(StoreLock&&) = delete;
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

 private:
  StoreLock(std::string key, int fd) : key_(std::move(key)), fd_(fd) {}

  std::string key_;  // empty once moved from
  int fd_ = -1;
};

}  // namespace halvorsine::sdk::store
