/*
 * Lists what can be captured on an X display, monitors first and then windows from front to back,
 * each with an id, a small JPEG picture and, for windows, a title and a program name. A call to
 * list opens a connection, hands it to an X11Listing, gathers both lists and closes the
 * connection, so calls share no state. Windows come from the root window's client list; their
 * properties are gathered into a description, which capturable_window accepts or rejects.
 * Thumbnails are cut from the root window's picture, so a covered window shows what lies over it.
 */
#include "apps/desktop/platform/linux/x11_capture_sources.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <variant>

#include "apps/desktop/platform/linux/jpeg_encoder.hpp"

namespace halvorsine::desktop {

namespace {

constexpr int kThumbnailQuality = 70;

// One property of a window as a list of items of `Item` (32-bit formats come as longs).
template <typename Item>
std::vector<Item> read_property(Display* display, Window window, Atom property, Atom type) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 262144 bytes are read and a longer value is cut off
  // there.
  if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actual_type,
                         &actual_format, &count, &remaining, &data) != Success ||
      !data)
    return {};
  std::vector<Item> items;
  // On a type mismatch the server reports the real type and no items; the list then stays empty.
  if (actual_type == type || type == AnyPropertyType) {
    // Item must fit the stored format: char for 8-bit text, a long for 32-bit values even where a
    // long has 64 bits.
    const auto* begin = reinterpret_cast<const Item*>(data);
    items.assign(begin, begin + count);
  }
  XFree(data);
  return items;
}

class X11Listing {
 public:
  explicit X11Listing(Display* display)
      : display_(display), root_(DefaultRootWindow(display)), own_pid_(getpid()) {}

  std::vector<CaptureSource> screens(FrameSize limit) {
    std::vector<CaptureSource> sources;
    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
    for (int i = 0; i < count; ++i) {
      const auto& monitor = monitors[i];
      // Right and bottom are exclusive: a 1280 wide monitor at x 1920 spans 1920 to 3200.
      const DesktopRect rect{monitor.x, monitor.y, monitor.x + monitor.width,
                             monitor.y + monitor.height};
      // The id carries the monitor's name atom as a number, not its readable name.
      sources.push_back({"screen:" + std::to_string(monitor.name), std::nullopt,
                         thumbnail(rect, limit), std::nullopt});
    }
    if (monitors)
      XRRFreeMonitors(monitors);
    return sources;
  }

  std::vector<CaptureSource> windows(FrameSize limit) {
    std::vector<CaptureSource> sources;
    for (const Window window : client_windows_front_to_back()) {
      const auto candidate = capturable_window(describe(window));
      if (!candidate)
        continue;
      sources.push_back({"window:" + std::to_string(candidate->handle), candidate->title,
                         thumbnail(candidate->frame, limit), app_name(window)});
    }
    return sources;
  }

 private:
  Atom atom(const char* name) { return XInternAtom(display_, name, False); }

  // The window manager's stacking list runs bottom to top; without it, its plain client list.
  std::vector<Window> client_windows_front_to_back() {
    auto stacking =
        read_property<unsigned long>(display_, root_, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    // Reversed, so that the topmost window is listed first.
    if (!stacking.empty())
      return {stacking.rbegin(), stacking.rend()};
    auto clients =
        read_property<unsigned long>(display_, root_, atom("_NET_CLIENT_LIST"), XA_WINDOW);
    return {clients.begin(), clients.end()};
  }

  bool has_atom(Window window, const char* property, std::initializer_list<const char*> values) {
    const auto atoms = read_property<unsigned long>(display_, window, atom(property), XA_ATOM);
    // One match is enough, so a window that lists several types counts as a tool window if one of
    // them is named.
    return std::any_of(values.begin(), values.end(), [&](const char* value) {
      return std::find(atoms.begin(), atoms.end(), atom(value)) != atoms.end();
    });
  }

  std::optional<std::string> title(Window window) {
    const auto utf8 =
        read_property<char>(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (!utf8.empty())
      return std::string(utf8.begin(), utf8.end());
    // WM_NAME may be stored under several text types, so whichever type it has is accepted.
    const auto legacy = read_property<char>(display_, window, XA_WM_NAME, AnyPropertyType);
    if (!legacy.empty())
      return std::string(legacy.begin(), legacy.end());
    return std::nullopt;
  }

  // The window's position on the desktop with the window manager's frame around it.
  std::optional<DesktopRect> frame(Window window, const XWindowAttributes& attributes) {
    int x = 0;
    int y = 0;
    Window child = None;
    // The window's own x and y are relative to its parent, often a window manager's frame, so its
    // corner is translated to the root.
    if (!XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child))
      return std::nullopt;
    DesktopRect rect{x, y, x + attributes.width, y + attributes.height};
    const auto extents =
        read_property<long>(display_, window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    // The extents come in the order left, right, top, bottom. A 200 by 150 window at 100, 50 with
    // extents 1, 1, 24, 1 gives 99, 26 to 301, 201.
    if (extents.size() == 4) {
      rect.left -= extents[0];
      rect.right += extents[1];
      rect.top -= extents[2];
      rect.bottom += extents[3];
    }
    return rect;
  }

  std::optional<long> process_id(Window window) {
    const auto pid = read_property<long>(display_, window, atom("_NET_WM_PID"), XA_CARDINAL);
    if (pid.empty())
      return std::nullopt;
    return pid.front();
  }

  WindowDescription describe(Window window) {
    WindowDescription description;
    description.handle = window;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes))
      return description;  // gone: not visible
    description.visible = attributes.map_state == IsViewable;
    description.minimized = has_atom(window, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"});
    description.tool_window = has_atom(
        window, "_NET_WM_WINDOW_TYPE",
        {"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
         "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_SPLASH",
         "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
         "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION"});
    Window owner = None;
    // A transient window, such as a dialog, names the window it belongs to.
    description.owned = XGetTransientForHint(display_, window, &owner) && owner != None;
    // A window without a process id compares unequal and so counts as another program's.
    description.own_process = process_id(window) == own_pid_;
    description.frame = frame(window, attributes);
    description.title = title(window);
    return description;
  }

  // The program's class name (the second string of WM_CLASS), then its executable's name.
  std::optional<std::string> app_name(Window window) {
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint)) {
      std::optional<std::string> name;
      if (hint.res_class && *hint.res_class)
        name = hint.res_class;
      // Xlib allocated both strings; the name has been copied by now.
      XFree(hint.res_name);
      XFree(hint.res_class);
      if (name)
        return name;
    }
    const auto pid = process_id(window);
    if (!pid)
      return std::nullopt;
    char path[1024];
    // readlink adds no terminator, so the returned length sets the end of the name.
    const auto length =
        readlink(("/proc/" + std::to_string(*pid) + "/exe").c_str(), path, sizeof path - 1);
    if (length <= 0)
      return std::nullopt;
    std::string stem(path, static_cast<std::size_t>(length));
    // Without a slash rfind gives npos, and npos + 1 is 0, which keeps the whole text.
    stem = stem.substr(stem.rfind('/') + 1);
    // /opt/app/viewer.bin gives viewer; a name that only starts with a dot, as in .viewer, is
    // kept.
    if (const auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
      stem.resize(dot);
    return stem.empty() ? std::nullopt : std::optional(stem);
  }

  // What the screen shows in `rect` (clipped to the screen), as a JPEG data URL; empty when
  // it cannot be read.
  std::string thumbnail(const DesktopRect& rect, FrameSize limit) {
    const auto screen_width = static_cast<std::int64_t>(DisplayWidth(display_, 0));
    const auto screen_height = static_cast<std::int64_t>(DisplayHeight(display_, 0));
    // XGetImage fails on an area reaching past the root window. A window at x -50 with width 200
    // is cut to 0 to 150.
    const DesktopRect visible{
        std::max<std::int64_t>(rect.left, 0), std::max<std::int64_t>(rect.top, 0),
        std::min(rect.right, screen_width), std::min(rect.bottom, screen_height)};
    if (visible.width() <= 0 || visible.height() <= 0)
      return {};
    XImage* image = XGetImage(display_, root_, static_cast<int>(visible.left),
                              static_cast<int>(visible.top), static_cast<unsigned>(visible.width()),
                              static_cast<unsigned>(visible.height()), AllPlanes, ZPixmap);
    if (!image)
      return {};
    std::string url;
    // Four bytes per pixel, lowest byte first, matches the byte layout of BgraImage; other layouts
    // give no thumbnail.
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
      const BgraImage pixels{reinterpret_cast<const std::uint8_t*>(image->data),
                             static_cast<std::uint32_t>(image->width),
                             static_cast<std::uint32_t>(image->height),
                             static_cast<std::uint32_t>(image->bytes_per_line)};
      const auto size = fit_size({pixels.width, pixels.height}, limit);
      auto jpeg = encode_jpeg(pixels, size, kThumbnailQuality);
      if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&jpeg))
        url = jpeg_data_url(*bytes);
    }
    // The pixels point into the image, so it must live until the encoding is done.
    XDestroyImage(image);
    return url;
  }

  Display* display_;
  Window root_;
  long own_pid_;
};

class X11CaptureSources : public CaptureSourceLister {
 public:
  std::vector<CaptureSource> list(FrameSize thumbnail_limit) override {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
      return {};
    X11Listing listing(display);
    auto sources = listing.screens(thumbnail_limit);
    auto windows = listing.windows(thumbnail_limit);
    sources.insert(sources.end(), std::make_move_iterator(windows.begin()),
                   std::make_move_iterator(windows.end()));
    XCloseDisplay(display);
    return sources;
  }
};

}  // namespace

std::shared_ptr<CaptureSourceLister> make_x11_capture_sources() {
  return std::make_shared<X11CaptureSources>();
}

}  // namespace halvorsine::desktop
