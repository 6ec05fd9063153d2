/*
 * Keeps at most one update in a mutex-guarded slot that `put` fills or overwrites and `install`
 * empties.
 */
#include "apps/desktop/update/pending_update.hpp"

#include <system_error>

namespace halvorsine::desktop {

bool PendingUpdate::ready() const {
  std::lock_guard lock(mutex_);
  return update_.has_value();
}

void PendingUpdate::put(DownloadedUpdate update) {
  std::lock_guard lock(mutex_);
  update_ = std::move(update);
}

std::optional<std::string> PendingUpdate::install(const Installer& installer) {
  std::lock_guard lock(mutex_);
  // Emptied before the installer runs, so even a throwing installer leaves no update behind.
  auto update = std::exchange(update_, std::nullopt);
  if (!update)
    return "no update";
  auto failure = installer(*update);
  if (failure) {
    std::error_code ignored;
    // A failed removal is ignored so that the installer's failure is what gets reported.
    std::filesystem::remove(update->package, ignored);
  }
  return failure;
}

}  // namespace halvorsine::desktop
