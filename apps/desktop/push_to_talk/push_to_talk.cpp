#include "apps/desktop/push_to_talk/push_to_talk.hpp"

#include <pthread.h>

#include <chrono>
#include <future>

namespace halvorsine::desktop {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(15);

// The polling thread's body. Only the chord's transitions leave this thread; the key sets it
// reads are never logged or passed on.
void poll_push_to_talk(const PushToTalkPlatform& platform, PushToTalkKey chord,
                       std::shared_ptr<std::atomic<bool>> stop, std::promise<bool> ready) {
  auto reader = platform.open();
  ready.set_value(reader != nullptr);
  if (!reader)
    return;
  ChordTracker tracker(std::move(chord));
  while (!stop->load()) {
    // A failed read counts as nothing held, which releases a chord that was down.
    if (const auto transition = tracker.observe(reader->held_keys().value_or(HeldKeys{})))
      platform.emit(*transition);
    std::this_thread::sleep_for(kPollInterval);
  }
  if (tracker.active())
    platform.emit(false);
}

}  // namespace

PushToTalk::~PushToTalk() {
  std::lock_guard lock(mutex_);
  stop_polling();
}

void PushToTalk::stop_polling() {
  if (!poller_)
    return;
  poller_->stop->store(true);
  // Waiting keeps the old chord's last "up" ahead of anything the next chord reports.
  poller_->thread.join();
  poller_.reset();
}

std::string PushToTalk::set_key(const std::optional<std::string>& code,
                                const std::optional<PushToTalkPlatform>& platform) {
  std::lock_guard lock(mutex_);
  stop_polling();
  if (!code || code->empty())
    return "active";
  auto chord = parse_push_to_talk_key(*code);
  if (!chord || !platform || !platform->open || !platform->emit)
    return "unsupported";

  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::promise<bool> ready;
  auto started = ready.get_future();
  std::thread thread;
  try {
    thread = std::thread(poll_push_to_talk, *platform, std::move(*chord), stop, std::move(ready));
  } catch (const std::system_error&) {
    return "unsupported";
  }
  pthread_setname_np(thread.native_handle(), "push-to-talk");
  if (!started.get()) {
    thread.join();
    return "unsupported";
  }
  poller_ = Poller{std::move(stop), std::move(thread)};
  return "active";
}

}  // namespace halvorsine::desktop
