/*
 * Checks key code translation, chord parsing and chord tracking without a real keyboard. Readings
 * are built from key codes through the same lookup that the first two tests check, so a fault
 * there can also show up in the tracking rows. Each tracking row compares its whole history of
 * transitions as one string.
 */
#include "apps/desktop/push_to_talk/chord.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace halvorsine::desktop {
namespace {

// The codes must be known ones, since the lookup result is dereferenced unchecked; an empty list
// gives a reading with nothing held.
HeldKeys held(std::initializer_list<const char*> codes) {
  HeldKeys keys;
  for (const auto* code : codes)
    keys.set(*key_from_code(code));
  return keys;
}

TEST(PushToTalkChord, ReadsEveryKeyFormAndRefusesNearMisses) {
  struct Case {
    const char* code;
    bool valid;
  };
  for (const auto& [code, valid] : std::initializer_list<Case>{
           {"KeyA", true},      {"KeyZ", true},      {"Keym", false},       {"KeyAA", false},
           {"Digit0", true},    {"Digit9", true},    {"Digit10", false},    {"Digit", false},
           {"Numpad0", true},   {"NumpadAdd", true}, {"NumpadEnter", true}, {"Numpad10", false},
           {"F1", true},        {"F20", true},       {"F0", false},         {"F21", false},
           {"F01", false},      {"F+1", false},      {"Slash", true},       {"ControlLeft", true},
           {"MetaRight", true}, {"slash", false},    {"", false},
       }) {
    EXPECT_EQ(key_from_code(code).has_value(), valid) << code;
    // Only a code with an index can be translated back, so refused ones stop at the check above.
    if (valid) {
      EXPECT_EQ(key_code(*key_from_code(code)), code);
    }
  }
}

// Going from index to code and back catches a duplicate name, because the lookup would answer the
// earlier of its two positions.
TEST(PushToTalkChord, KeyTableNamesEveryKeyOnce) {
  for (std::size_t key = 0; key < kKeyCount; ++key)
    EXPECT_EQ(key_from_code(key_code(static_cast<KeyIndex>(key))), key) << key_code(key);
}

TEST(PushToTalkChord, ParsesModifiersBeforeTheKey) {
  const auto chord = parse_push_to_talk_key("Ctrl+Shift+KeyM");
  ASSERT_TRUE(chord);
  EXPECT_EQ(key_code(chord->key), "KeyM");
  EXPECT_EQ(chord->modifiers, (std::vector{Modifier::ctrl, Modifier::shift}));
  // "Ctrl++KeyA" has an empty modifier between the signs, and "KeyA+Ctrl" has a key where a
  // modifier belongs.
  for (const char* code :
       {"Cmd+KeyA", "ctrl+KeyA", "Ctrl+", "+KeyA", "Ctrl++KeyA", "KeyA+Ctrl", "Ctrl+Keym"})
    EXPECT_FALSE(parse_push_to_talk_key(code)) << code;
}

// Each row feeds one reading after another and lists the transition each one causes
// ('+' down, '-' up, '.' none).
TEST(PushToTalkChord, FiresOnlyWithExactlyTheConfiguredModifiers) {
  struct Case {
    const char* chord;
    std::vector<HeldKeys> readings;
    const char* transitions;
  };
  const std::vector<Case> cases = {
      {"Ctrl+Shift+KeyM",
       {held({"ControlRight", "ShiftLeft"}), held({"ControlRight", "ShiftLeft", "KeyM"}),
        held({"ControlRight", "ShiftLeft"})},
       ".+-"},
      // letting go of a modifier releases; the key must then be pressed again
      {"Ctrl+Shift+KeyM",
       {held({"ControlLeft", "ShiftLeft", "KeyM"}), held({"ControlLeft", "KeyM"}),
        held({"ControlLeft", "ShiftLeft", "KeyM"}), held({"ControlLeft", "ShiftLeft"}),
        held({"ControlLeft", "ShiftLeft", "KeyM"})},
       "+-..+"},
      // the key held before its modifiers does not fire
      {"Ctrl+KeyM", {held({"KeyM"}), held({"KeyM", "ControlLeft"})}, ".."},
      // an extra modifier keeps the chord up
      {"KeyM", {held({"ControlLeft", "KeyM"}), held({}), held({"KeyM"})}, "..+"},
      {"Ctrl+KeyM", {held({"ControlLeft", "AltLeft", "KeyM"})}, "."},
      // a modifier key alone can be the chord, and needs its own modifiers exactly
      {"ControlLeft",
       {held({"ControlLeft"}), held({"ControlLeft", "ControlRight"}), held({})},
       "+.-"},
      {"ControlLeft", {held({"ShiftLeft", "ControlLeft"})}, "."},
      {"Shift+ControlLeft",
       {held({"ControlLeft"}), held({}), held({"ShiftRight", "ControlLeft"})},
       "..+"},
  };
  for (const auto& row : cases) {
    // A new tracker per row starts with the key up, so a key already down in the first reading
    // counts as newly pressed.
    ChordTracker tracker(*parse_push_to_talk_key(row.chord));
    std::string seen;
    for (const auto& reading : row.readings) {
      const auto transition = tracker.observe(reading);
      // Absence is tested first because only a present value may be dereferenced; it still adds a
      // '.', so positions in the string match the readings.
      seen += !transition ? '.' : *transition ? '+' : '-';
    }
    EXPECT_EQ(seen, row.transitions) << row.chord;
  }
}

}  // namespace
}  // namespace halvorsine::desktop
