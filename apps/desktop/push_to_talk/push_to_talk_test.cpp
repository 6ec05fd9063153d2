/*
 * Runs the real polling thread against an in-memory keyboard and checks the events it reports. The
 * test thread changes the held keys, the poller reads them and appends events, and one mutex
 * guards both. Because keys are only sampled, a test must wait for the expected event before it
 * changes the keys again.
 */
#include "apps/desktop/push_to_talk/push_to_talk.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <vector>

namespace halvorsine::desktop {
namespace {

using namespace std::chrono_literals;

// A keyboard the test holds keys on, and the events the poller reported.
struct FakeKeyboard {
  std::mutex mutex;
  std::condition_variable changed;
  HeldKeys keys;
  std::vector<bool> events;

  // The set is cleared and refilled under one lock, so the poller never reads it half built.
  void hold(std::initializer_list<const char*> codes) {
    std::lock_guard lock(mutex);
    keys.reset();
    for (const auto* code : codes)
      keys.set(*key_from_code(code));
  }

  // Waits until `count` events arrived; answers them.
  std::vector<bool> await_events(std::size_t count) {
    std::unique_lock lock(mutex);
    // On a timeout the events so far are returned, so a missing event fails the comparison instead
    // of hanging the test.
    changed.wait_for(lock, 30s, [&] { return events.size() >= count; });
    return events;
  }

  // The callbacks point back to this keyboard, so it must outlive the poller; the tests declare it
  // before the PushToTalk, which is then destroyed first and joins its thread.
  PushToTalkPlatform platform() {
    struct Reader : KeyStateReader {
      explicit Reader(FakeKeyboard& keyboard) : keyboard(keyboard) {}
      std::optional<HeldKeys> held_keys() override {
        std::lock_guard lock(keyboard.mutex);
        return keyboard.keys;
      }
      FakeKeyboard& keyboard;
    };
    return {.open = [this] { return std::make_unique<Reader>(*this); },
            .emit =
                [this](bool down) {
                  std::lock_guard lock(mutex);
                  events.push_back(down);
                  changed.notify_all();
                }};
  }
};

TEST(PushToTalk, ReportsDownAndUpOfTheChord) {
  FakeKeyboard keyboard;
  PushToTalk push_to_talk;
  ASSERT_EQ(push_to_talk.set_key("Ctrl+KeyM", keyboard.platform()), "active");
  keyboard.hold({"ControlLeft", "KeyM"});
  EXPECT_EQ(keyboard.await_events(1), std::vector{true});
  keyboard.hold({"ControlLeft"});
  EXPECT_EQ(keyboard.await_events(2), (std::vector{true, false}));
}

TEST(PushToTalk, ReplacingOrClearingAHeldChordReportsUpFirst) {
  FakeKeyboard keyboard;
  PushToTalk push_to_talk;
  keyboard.hold({"KeyM"});
  ASSERT_EQ(push_to_talk.set_key("KeyM", keyboard.platform()), "active");
  EXPECT_EQ(keyboard.await_events(1), std::vector{true});  // held at start counts as pressed
  ASSERT_EQ(push_to_talk.set_key("KeyM", keyboard.platform()), "active");
  // The new tracker has not seen the held key before, so it reports down again after the old one's
  // final up.
  EXPECT_EQ(keyboard.await_events(3), (std::vector{true, false, true}));
  EXPECT_EQ(push_to_talk.set_key(std::nullopt, keyboard.platform()), "active");
  EXPECT_EQ(keyboard.await_events(4), (std::vector{true, false, true, false}));
  EXPECT_EQ(push_to_talk.set_key("", keyboard.platform()), "active");
}

TEST(PushToTalk, UnreadableChordOrMissingKeyStateIsUnsupportedAndStopsTheOldOne) {
  FakeKeyboard keyboard;
  PushToTalk push_to_talk;
  keyboard.hold({"KeyM"});
  ASSERT_EQ(push_to_talk.set_key("KeyM", keyboard.platform()), "active");
  keyboard.await_events(1);
  EXPECT_EQ(push_to_talk.set_key("Ctrl+", keyboard.platform()), "unsupported");
  EXPECT_EQ(keyboard.await_events(2), (std::vector{true, false}));

  // Here the chord is readable and the thread starts, but it gets no reader and ends.
  auto no_key_state = keyboard.platform();
  no_key_state.open = [] { return std::unique_ptr<KeyStateReader>(); };
  EXPECT_EQ(push_to_talk.set_key("KeyM", no_key_state), "unsupported");
  EXPECT_EQ(push_to_talk.set_key("KeyM", std::nullopt), "unsupported");
}

}  // namespace
}  // namespace halvorsine::desktop
