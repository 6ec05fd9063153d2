#include "apps/desktop/platform/linux/x11_key_state.hpp"

#include <X11/Xlib.h>

#include <array>
#include <cstdint>

namespace halvorsine::desktop {

namespace {

// The Linux input event code of each push-to-talk key, in the key table's order. These name
// physical keys, as the web's key codes do; X servers on Linux number keys as these plus 8.
constexpr std::array<std::uint16_t, kKeyCount> kInputEventCodes = {
    // KeyA .. KeyZ
    30,
    48,
    46,
    32,
    18,
    33,
    34,
    35,
    23,
    36,
    37,
    38,
    50,
    49,
    24,
    25,
    16,
    19,
    31,
    20,
    22,
    47,
    17,
    45,
    21,
    44,
    // Digit0 .. Digit9
    11,
    2,
    3,
    4,
    5,
    6,
    7,
    8,
    9,
    10,
    // Numpad0 .. Numpad9
    82,
    79,
    80,
    81,
    75,
    76,
    77,
    71,
    72,
    73,
    // F1 .. F20
    59,
    60,
    61,
    62,
    63,
    64,
    65,
    66,
    67,
    68,
    87,
    88,
    183,
    184,
    185,
    186,
    187,
    188,
    189,
    190,
    // ControlLeft, ControlRight, ShiftLeft, ShiftRight, AltLeft, AltRight, MetaLeft, MetaRight
    29,
    97,
    42,
    54,
    56,
    100,
    125,
    126,
    // Escape, Space, Enter, Tab, Backspace, CapsLock
    1,
    57,
    28,
    15,
    14,
    58,
    // ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Home, End, PageUp, PageDown, Insert, Delete
    103,
    108,
    105,
    106,
    102,
    107,
    104,
    109,
    110,
    111,
    // NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal, NumpadEqual,
    // NumpadEnter
    78,
    74,
    55,
    98,
    83,
    117,
    96,
    // Backquote, Minus, Equal, BracketLeft, BracketRight, Backslash, Semicolon, Quote, Comma,
    // Period, Slash
    41,
    12,
    13,
    26,
    27,
    43,
    39,
    40,
    51,
    52,
    53,
};

constexpr unsigned kXKeycodeOffset = 8;

class X11KeyState : public KeyStateReader {
 public:
  explicit X11KeyState(Display* display) : display_(display) {}
  ~X11KeyState() override { XCloseDisplay(display_); }
  X11KeyState(const X11KeyState&) = delete;
  X11KeyState& operator=(const X11KeyState&) = delete;

  std::optional<HeldKeys> held_keys() override {
    std::array<char, 32> keymap{};
    XQueryKeymap(display_, keymap.data());
    HeldKeys held;
    for (std::size_t key = 0; key < kKeyCount; ++key) {
      const unsigned keycode = kInputEventCodes[key] + kXKeycodeOffset;
      const auto byte = static_cast<unsigned char>(keymap[keycode / 8]);
      held[key] = (byte >> (keycode % 8)) & 1u;
    }
    return held;
  }

 private:
  Display* display_;
};

}  // namespace

std::unique_ptr<KeyStateReader> open_x11_key_state() {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;
  return std::make_unique<X11KeyState>(display);
}

}  // namespace halvorsine::desktop
