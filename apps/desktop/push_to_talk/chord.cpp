/*
 * Translates between web key codes, key indexes and chord text, and decides from successive key
 * readings when a chord goes down or up. Both directions of the translation share one layout of
 * consecutive index ranges, so a change to it must keep them inverse. The tracker compares a
 * parsed chord with each reading and remembers the last one, so readings must reach it in time
 * order.
 */
#include "apps/desktop/push_to_talk/chord.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace halvorsine::desktop {

namespace {

// A name's position here plus kNamedBase is its key index, so "ControlLeft" is 66 and "Slash" is
// 107.
constexpr std::array<std::string_view, kNamedKeys> kNamedKeyCodes = {
    "ControlLeft",   "ControlRight",   "ShiftLeft",      "ShiftRight",
    "AltLeft",       "AltRight",       "MetaLeft",       "MetaRight",
    "Escape",        "Space",          "Enter",          "Tab",
    "Backspace",     "CapsLock",       "ArrowUp",        "ArrowDown",
    "ArrowLeft",     "ArrowRight",     "Home",           "End",
    "PageUp",        "PageDown",       "Insert",         "Delete",
    "NumpadAdd",     "NumpadSubtract", "NumpadMultiply", "NumpadDivide",
    "NumpadDecimal", "NumpadEqual",    "NumpadEnter",    "Backquote",
    "Minus",         "Equal",          "BracketLeft",    "BracketRight",
    "Backslash",     "Semicolon",      "Quote",          "Comma",
    "Period",        "Slash",
};

// Each range starts where the one before it ends: digits at 26, numpad digits at 36, function keys
// at 46, named keys at 66.
constexpr std::size_t kDigitBase = kLetterKeys;
constexpr std::size_t kNumpadBase = kDigitBase + kDigitKeys;
constexpr std::size_t kFunctionBase = kNumpadBase + kNumpadDigitKeys;
constexpr std::size_t kNamedBase = kFunctionBase + kFunctionKeys;

// Every modifier must be listed, because the tracker walks this array to find held modifiers that
// the chord does not want.
constexpr std::array<Modifier, 4> kModifierOrder = {Modifier::ctrl, Modifier::alt, Modifier::shift,
                                                    Modifier::meta};

// The name must be in the table: an unknown one gives 66 + 42 = 108, one past the last key.
KeyIndex named_key(std::string_view name) {
  const auto found = std::find(kNamedKeyCodes.begin(), kNamedKeyCodes.end(), name);
  return static_cast<KeyIndex>(kNamedBase + (found - kNamedKeyCodes.begin()));
}

// The number after a prefix, when the rest is only decimal digits within [low, high].
std::optional<unsigned> number_after(std::string_view code, std::string_view prefix, unsigned low,
                                     unsigned high) {
  if (!code.starts_with(prefix))
    return std::nullopt;
  const auto digits = code.substr(prefix.size());
  if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))
    return std::nullopt;
  unsigned value = 0;
  // For an unsigned value from_chars takes no sign and stops at the first non-digit, so "+1" fails
  // and "1x" is caught by comparing `end`.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// The two keys that satisfy a modifier, left first.
std::array<KeyIndex, 2> modifier_keys(Modifier modifier) {
  switch (modifier) {
    case Modifier::ctrl:
      return {named_key("ControlLeft"), named_key("ControlRight")};
    case Modifier::alt:
      return {named_key("AltLeft"), named_key("AltRight")};
    case Modifier::shift:
      return {named_key("ShiftLeft"), named_key("ShiftRight")};
    case Modifier::meta:
      break;
  }
  return {named_key("MetaLeft"), named_key("MetaRight")};
}

bool modifier_held(Modifier modifier, const HeldKeys& held) {
  const auto keys = modifier_keys(modifier);
  return held.test(keys[0]) || held.test(keys[1]);
}

// The modifier a key belongs to, when the key is itself a modifier key.
std::optional<Modifier> modifier_of_key(KeyIndex key) {
  for (const auto modifier : kModifierOrder) {
    const auto keys = modifier_keys(modifier);
    if (key == keys[0] || key == keys[1])
      return modifier;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Modifier> modifier_from_name(std::string_view name) {
  if (name == "Ctrl")
    return Modifier::ctrl;
  if (name == "Alt")
    return Modifier::alt;
  if (name == "Shift")
    return Modifier::shift;
  if (name == "Meta")
    return Modifier::meta;
  return std::nullopt;
}

std::optional<KeyIndex> key_from_code(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<KeyIndex>(code[3] - 'A');
  if (const auto digit = number_after(code, "Digit", 0, 9); digit)
    return static_cast<KeyIndex>(kDigitBase + *digit);
  if (const auto digit = number_after(code, "Numpad", 0, 9); digit)
    return static_cast<KeyIndex>(kNumpadBase + *digit);
  if (const auto number = number_after(code, "F", 1, 20))
    return static_cast<KeyIndex>(kFunctionBase + *number - 1);
  if (std::find(kNamedKeyCodes.begin(), kNamedKeyCodes.end(), code) != kNamedKeyCodes.end())
    return named_key(code);
  return std::nullopt;
}

// Each test relies on the ones before it: index 50 is not below 46 but is below 66, so it gives
// "F" + (50 - 46 + 1), or "F5". An index from 108 up makes `at` throw.
std::string key_code(KeyIndex key) {
  if (key < kDigitBase)
    return std::string("Key") + static_cast<char>('A' + key);
  if (key < kNumpadBase)
    return "Digit" + std::to_string(key - kDigitBase);
  if (key < kFunctionBase)
    return "Numpad" + std::to_string(key - kNumpadBase);
  if (key < kNamedBase)
    return "F" + std::to_string(key - kFunctionBase + 1);
  return std::string(kNamedKeyCodes.at(key - kNamedBase));
}

// Text before each "+" must be a modifier and the rest a key, so "KeyA+Ctrl" fails at "KeyA" and
// "Ctrl+" fails on the empty rest.
std::optional<PushToTalkKey> parse_push_to_talk_key(std::string_view code) {
  PushToTalkKey chord;
  while (true) {
    const auto plus = code.find('+');
    if (plus == std::string_view::npos)
      break;
    const auto modifier = modifier_from_name(code.substr(0, plus));
    if (!modifier)
      return std::nullopt;
    chord.modifiers.push_back(*modifier);
    code.remove_prefix(plus + 1);
  }
  const auto key = key_from_code(code);
  if (!key)
    return std::nullopt;
  chord.key = *key;
  return chord;
}

std::optional<bool> ChordTracker::observe(const HeldKeys& held) {
  const bool key_down = held.test(chord_.key);
  std::optional<bool> transition;
  // While the chord is down, an extra modifier does not release it; only its own keys are looked
  // at.
  if (active_) {
    const bool modifiers_held = std::all_of(chord_.modifiers.begin(), chord_.modifiers.end(),
                                            [&](Modifier m) { return modifier_held(m, held); });
    if (!key_down || !modifiers_held) {
      active_ = false;
      transition = false;
    }
  } else if (key_down && !previously_down_) {
    // A chord whose key is itself a modifier would otherwise count that key as an extra one:
    // "ControlLeft" would see Ctrl held with none configured.
    const auto own = modifier_of_key(chord_.key);
    std::size_t held_count = 0;
    bool all_configured = true;
    for (const auto modifier : kModifierOrder) {
      if (modifier == own || !modifier_held(modifier, held))
        continue;
      ++held_count;
      all_configured &= std::find(chord_.modifiers.begin(), chord_.modifiers.end(), modifier) !=
                        chord_.modifiers.end();
    }
    // Both tests are needed: with Ctrl configured, holding Ctrl and Alt gives a count of 2 against
    // 1, while holding Alt alone matches the count but is not configured.
    if (held_count == chord_.modifiers.size() && all_configured) {
      active_ = true;
      transition = true;
    }
  }
  // Recorded even when the modifiers did not match, so adding Ctrl to an already held key does not
  // fire.
  previously_down_ = key_down;
  return transition;
}

}  // namespace halvorsine::desktop
