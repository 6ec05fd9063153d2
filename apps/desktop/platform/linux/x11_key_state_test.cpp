#include "apps/desktop/platform/linux/x11_key_state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "apps/desktop/platform/linux/xvfb_display.hpp"

namespace halvorsine::desktop {
namespace {

using namespace std::chrono_literals;

// The real X key state, counting the poller's reads so a test can wait until the poller has
// seen a state, and collecting its events.
class Observed {
 public:
  PushToTalkPlatform platform() {
    struct Counting : KeyStateReader {
      Counting(std::unique_ptr<KeyStateReader> inner, Observed& owner)
          : inner(std::move(inner)), owner(owner) {}
      std::optional<HeldKeys> held_keys() override {
        auto keys = inner->held_keys();
        std::lock_guard lock(owner.mutex_);
        ++owner.reads_;
        owner.changed_.notify_all();
        return keys;
      }
      std::unique_ptr<KeyStateReader> inner;
      Observed& owner;
    };
    return {.open = [this]() -> std::unique_ptr<KeyStateReader> {
              auto inner = open_x11_key_state();
              if (!inner)
                return nullptr;
              return std::make_unique<Counting>(std::move(inner), *this);
            },
            .emit =
                [this](bool down) {
                  std::lock_guard lock(mutex_);
                  events_.push_back(down);
                  changed_.notify_all();
                }};
  }

  std::vector<bool> await_events(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 30s, [&] { return events_.size() >= count; });
    return events_;
  }

  // Waits until the poller has read the key state twice more (so once after this call began).
  void await_polls() {
    std::unique_lock lock(mutex_);
    const auto target = reads_ + 2;
    changed_.wait_for(lock, 30s, [&] { return reads_ >= target; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t reads_ = 0;
  std::vector<bool> events_;
};

// Polls this test's own reading of the X key state until `code` is held or not.
bool await_key(KeyStateReader& reader, const char* code, bool down) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (reader.held_keys().value_or(HeldKeys{}).test(*key_from_code(code)) == down)
      return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(X11PushToTalk, ReportsTheChordPressedOnTheXServerAndIgnoresAnExtraModifier) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool is not installed";
  testing::XvfbDisplay display;
  if (!display.name())
    GTEST_SKIP() << "Xvfb could not start";
  setenv("DISPLAY", display.name()->c_str(), 1);
  auto own_view = open_x11_key_state();
  ASSERT_TRUE(own_view);

  Observed observed;
  PushToTalk push_to_talk;
  ASSERT_EQ(push_to_talk.set_key("Ctrl+Shift+KeyM", observed.platform()), "active");

  // Ctrl+Alt+Shift+M holds one modifier too many: nothing is reported.
  ASSERT_TRUE(display.run("xdotool keydown ctrl+alt+shift+m"));
  ASSERT_TRUE(await_key(*own_view, "KeyM", true));
  observed.await_polls();
  ASSERT_TRUE(display.run("xdotool keyup m alt"));
  ASSERT_TRUE(await_key(*own_view, "KeyM", false));
  observed.await_polls();

  // Control and Shift still held: pressing M now is the chord.
  ASSERT_TRUE(display.run("xdotool keydown m"));
  EXPECT_EQ(observed.await_events(1), std::vector{true});
  ASSERT_TRUE(display.run("xdotool keyup m"));
  EXPECT_EQ(observed.await_events(2), (std::vector{true, false}));
  display.run("xdotool keyup ctrl+shift");
  push_to_talk.set_key(std::nullopt, std::nullopt);
}

TEST(X11PushToTalk, WithoutAnXServerTheKeyIsUnsupported) {
  setenv("DISPLAY", ":65000", 1);
  EXPECT_EQ(open_x11_key_state(), nullptr);
  Observed observed;
  PushToTalk push_to_talk;
  EXPECT_EQ(push_to_talk.set_key("KeyM", observed.platform()), "unsupported");
}

}  // namespace
}  // namespace halvorsine::desktop
