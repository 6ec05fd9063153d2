#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace halvorsine::desktop {

// A downloaded update whose package passed the signature check and sits in the staging folder.
struct DownloadedUpdate {
  std::string version;
  std::filesystem::path package;
};

// The downloaded update waiting to be installed: nothing, or one. One lock guards the slot;
// `install` holds it for its whole run.
class PendingUpdate {
 public:
  using Installer = std::function<std::optional<std::string>(const DownloadedUpdate&)>;

  bool ready() const;
  void put(DownloadedUpdate update);
  // Takes the update out and runs `installer` on it; answers "no update" when none waits, or
  // the installer's failure. A failed update is dropped (its package removed), so the next
  // check downloads it again.
  std::optional<std::string> install(const Installer& installer);

 private:
  mutable std::mutex mutex_;
  std::optional<DownloadedUpdate> update_;
};

}  // namespace halvorsine::desktop
