#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "apps/desktop/push_to_talk/chord.hpp"

namespace halvorsine::desktop {

// The system-wide keyboard state, read by the polling thread that opened it.
class KeyStateReader {
 public:
  virtual ~KeyStateReader() = default;
  // The keys held now, whichever window has the focus; none when the state cannot be read.
  virtual std::optional<HeldKeys> held_keys() = 0;
};

// What push-to-talk needs of the platform. `open` runs on the polling thread and answers none
// where the system offers no global key state; `emit` may be called from any thread.
struct PushToTalkPlatform {
  std::function<std::unique_ptr<KeyStateReader>()> open;
  std::function<void(bool down)> emit;
};

// The push-to-talk key: at most one polling thread, replaced on every key change.
class PushToTalk {
 public:
  PushToTalk() = default;
  ~PushToTalk();
  PushToTalk(const PushToTalk&) = delete;
  PushToTalk& operator=(const PushToTalk&) = delete;

  // Stops the chord polled so far (which reports up first when it was down), then starts
  // polling `code`. Answers "active" (also for no code: push-to-talk by key is off) or
  // "unsupported" for a chord it cannot read or a platform without global key state.
  std::string set_key(const std::optional<std::string>& code,
                      const std::optional<PushToTalkPlatform>& platform);

 private:
  struct Poller {
    std::shared_ptr<std::atomic<bool>> stop;
    std::thread thread;
  };
  void stop_polling();

  std::mutex mutex_;
  std::optional<Poller> poller_;
};

}  // namespace halvorsine::desktop
