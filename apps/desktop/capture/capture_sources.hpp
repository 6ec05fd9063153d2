#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/capture/fit_size.hpp"

namespace halvorsine::desktop {

// One screen or window the page may offer for sharing.
struct CaptureSource {
  std::string id;                       // "screen:<handle>" or "window:<handle>"
  std::optional<std::string> name;      // the window's title; none for a screen
  std::string thumbnail;                // a JPEG data URL, or empty when no picture was made
  std::optional<std::string> app_name;  // the program owning a window, when known
};

// A rectangle in desktop pixels; right and bottom are exclusive.
struct DesktopRect {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
  std::int64_t width() const { return right - left; }
  std::int64_t height() const { return bottom - top; }
};

// What the system says about one top-level window, as far as offering it is concerned.
struct WindowDescription {
  std::uint64_t handle = 0;
  std::optional<std::string> title;
  std::optional<DesktopRect> frame;  // none when its position could not be read
  bool visible = false;
  bool minimized = false;
  bool tool_window = false;  // utility windows, menus, docks and the like
  bool owned = false;        // a dialog or helper window of another window
  bool app_window = false;   // an owned window that asks to be treated as a main window
  bool own_process = false;  // one of this program's own windows
};

struct WindowCandidate {
  std::uint64_t handle = 0;
  std::string title;  // as the window has it, untrimmed
  DesktopRect frame;
};

// The smallest window side worth offering.
inline constexpr std::int64_t kSmallestWindowSide = 64;

// The window as a source, or none when it is not worth offering: hidden, minimised, a tool
// window, an owned window, one of ours, smaller than 64 pixels on a side or without a title.
std::optional<WindowCandidate> capturable_window(const WindowDescription& window);

// "data:image/jpeg;base64," and the JPEG bytes; empty for no bytes.
std::string jpeg_data_url(const std::vector<std::uint8_t>& jpeg);

// The page's form of the list: objects with id, name, thumbnail and appName, in this order.
std::string capture_sources_json(const std::vector<CaptureSource>& sources);

// The system's screens and windows. Listing is blocking work, for a worker thread.
class CaptureSourceLister {
 public:
  virtual ~CaptureSourceLister() = default;
  // Screens first, then windows front to back, thumbnails within `thumbnail_limit`.
  virtual std::vector<CaptureSource> list(FrameSize thumbnail_limit) = 0;
};

}  // namespace halvorsine::desktop
