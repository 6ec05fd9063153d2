#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorsine::desktop {

// The keys a push-to-talk chord can use, named by the web platform's physical key codes (the
// `code` of a keyboard event). A key is its position in one fixed table: KeyA..KeyZ,
// Digit0..Digit9, Numpad0..Numpad9, F1..F20, then the named keys (see `named_key_codes`).
using KeyIndex = std::uint8_t;
inline constexpr std::size_t kLetterKeys = 26;
inline constexpr std::size_t kDigitKeys = 10;
inline constexpr std::size_t kNumpadDigitKeys = 10;
inline constexpr std::size_t kFunctionKeys = 20;
inline constexpr std::size_t kNamedKeys = 42;
inline constexpr std::size_t kKeyCount =
    kLetterKeys + kDigitKeys + kNumpadDigitKeys + kFunctionKeys + kNamedKeys;

// The keys held at one moment, system-wide.
using HeldKeys = std::bitset<kKeyCount>;

// Each modifier is satisfied by either of its two keys (left or right).
enum class Modifier : std::uint8_t { ctrl, alt, shift, meta };

struct PushToTalkKey {
  KeyIndex key = 0;
  std::vector<Modifier> modifiers;  // in the order given
};

std::optional<Modifier> modifier_from_name(std::string_view name);

// The key of a web key code, or none when push-to-talk cannot use it.
std::optional<KeyIndex> key_from_code(std::string_view code);

// The web key code of a key (the inverse of `key_from_code`).
std::string key_code(KeyIndex key);

// Reads a chord like "Ctrl+Shift+KeyM": modifier names, then one key code, joined by "+".
// None when any part is unknown or empty.
std::optional<PushToTalkKey> parse_push_to_talk_key(std::string_view code);

// Follows one chord through successive key-state readings and says when it goes down or up.
// The chord goes down only when its key is newly pressed while exactly the configured
// modifiers are held; it goes up as soon as the key or any configured modifier is released.
class ChordTracker {
 public:
  explicit ChordTracker(PushToTalkKey chord) : chord_(std::move(chord)) {}

  // The transition this reading causes: true (down), false (up) or none.
  std::optional<bool> observe(const HeldKeys& held);
  bool active() const { return active_; }

 private:
  PushToTalkKey chord_;
  bool active_ = false;
  bool previously_down_ = false;
};

}  // namespace halvorsine::desktop
