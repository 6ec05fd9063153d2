/*
 * Runs the lister against a virtual X server and checks which sources it reports, in what order,
 * and with what names and pictures. TestWindows plays both the other programs and the window
 * manager: it creates the windows, sets the properties that the lister reads and publishes the
 * stacking list on the root window. The lister connects on its own through DISPLAY, so the
 * variable must be set and the windows' requests processed before it is called. The middle pixel
 * of a decoded thumbnail shows that real screen content was read.
 */
#include "apps/desktop/platform/linux/x11_capture_sources.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "apps/desktop/platform/linux/xvfb_display.hpp"

namespace halvorsine::desktop {
namespace {

// Test windows made on the test's own connection, undecorated so their frame is their size.
class TestWindows {
 public:
  explicit TestWindows(Display* display) : display_(display) {}

  Window make(const char* title, unsigned width, unsigned height, long pid,
              const char* type = nullptr) {
    // All windows lie at 0, 0 with the same background, so the middle of a thumbnail has that
    // colour whichever window is on top.
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width,
                                              height, 0, 0, 0x3366cc);
    XStoreName(display_, window, title);
    XClassHint hint{const_cast<char*>("probe"), const_cast<char*>("Probe")};
    XSetClassHint(display_, window, &hint);
    set_cardinal(window, "_NET_WM_PID", pid);
    // In these Motif hints the flag 2 makes the third field count, and its 0 asks for no
    // decorations.
    const long no_decorations[5] = {2, 0, 0, 0, 0};
    const Atom motif = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    // Format 32 takes its items as longs, whatever the size of a long.
    XChangeProperty(display_, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(no_decorations), 5);
    if (type) {
      const Atom value = XInternAtom(display_, type, False);
      XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False),
                      XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value),
                      1);
    }
    XMapWindow(display_, window);
    return window;
  }

  // Iconified as a window manager does it: unmapped and marked hidden.
  void iconify(Window window) {
    XUnmapWindow(display_, window);
    const Atom hidden = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
    XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&hidden), 1);
  }

  void publish_clients(const std::vector<Window>& bottom_to_top) {
    const std::vector<unsigned long> ids(bottom_to_top.begin(), bottom_to_top.end());
    XChangeProperty(display_, DefaultRootWindow(display_),
                    XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(ids.data()),
                    static_cast<int>(ids.size()));
  }

 private:
  void set_cardinal(Window window, const char* name, long value) {
    XChangeProperty(display_, window, XInternAtom(display_, name, False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  }

  Display* display_;
};

// The colour at the middle of a thumbnail, as red, green and blue.
std::array<int, 3> middle_colour(const std::string& data_url) {
  const std::string prefix = "data:image/jpeg;base64,";
  gsize length = 0;
  guchar* jpeg = g_base64_decode(data_url.substr(prefix.size()).c_str(), &length);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
  gdk_pixbuf_loader_write(loader, jpeg, length, nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  g_free(jpeg);
  // Stays at -1 if the picture cannot be decoded, which fails the colour checks.
  std::array<int, 3> colour{-1, -1, -1};
  if (GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader)) {
    // Rows are rowstride bytes apart, which can be more than width times channels. For 200 by 150
    // this is row 75, column 100.
    const guchar* pixel = gdk_pixbuf_get_pixels(picture) +
                          gdk_pixbuf_get_height(picture) / 2 * gdk_pixbuf_get_rowstride(picture) +
                          gdk_pixbuf_get_width(picture) / 2 * gdk_pixbuf_get_n_channels(picture);
    colour = {pixel[0], pixel[1], pixel[2]};
  }
  // The loader owns the picture, so the colour is copied out first.
  g_object_unref(loader);
  return colour;
}

TEST(X11CaptureSources, ListsTheScreenAndForeignWindowsWithThumbnailsAndLeavesOutTheRest) {
  testing::XvfbDisplay display;
  if (!display.name())
    GTEST_SKIP() << "Xvfb could not start";
  setenv("DISPLAY", display.name()->c_str(), 1);
  Display* connection = XOpenDisplay(nullptr);
  ASSERT_TRUE(connection);

  // Another program's windows, as far as their process id tells.
  const long foreign = static_cast<long>(getpid()) + 1;
  TestWindows windows(connection);
  const Window shared = windows.make("Shared window", 200, 150, foreign);
  // 64 and 63 pixels lie on either side of the smallest width that is listed.
  const Window smallest = windows.make("Smallest", 64, 64, foreign);
  const Window narrow = windows.make("Narrow", 63, 150, foreign);
  const Window utility = windows.make("Palette", 200, 150, foreign, "_NET_WM_WINDOW_TYPE_UTILITY");
  // The test's own process id marks this one as belonging to the capturing program.
  const Window ours = windows.make("Our own", 200, 150, getpid());
  const Window iconified = windows.make("Iconified", 200, 150, foreign);
  windows.iconify(iconified);
  // What a window manager publishes: its clients, bottom to top.
  const std::vector<Window> stacking = {iconified, ours, utility, narrow, smallest, shared};
  windows.publish_clients(stacking);
  // The lister reads over another connection, so the server must have handled these requests
  // first.
  XSync(connection, False);

  const auto sources = make_x11_capture_sources()->list({320, 180});
  // One screen, Shared window and Smallest; the narrow, utility, own and iconified windows are
  // left out.
  ASSERT_EQ(sources.size(), 3u);
  const auto& screen = sources[0];
  EXPECT_TRUE(screen.id.starts_with("screen:")) << screen.id;
  EXPECT_FALSE(screen.name);
  EXPECT_FALSE(screen.app_name);
  EXPECT_TRUE(screen.thumbnail.starts_with("data:image/jpeg;base64,/9j/"));

  // Front to back: the top of the stack first.
  EXPECT_EQ(sources[1].id, "window:" + std::to_string(shared));
  EXPECT_EQ(sources[1].name, "Shared window");
  // The class name, not the instance name probe.
  EXPECT_EQ(sources[1].app_name, "Probe");
  ASSERT_TRUE(sources[1].thumbnail.starts_with("data:image/jpeg;base64,/9j/"));
  const auto colour = middle_colour(sources[1].thumbnail);  // the window's 0x3366cc
  // JPEG is lossy, so each channel may be off by 12: red 0x33 is 51 and passes from 39 to 63.
  EXPECT_NEAR(colour[0], 0x33, 12);
  EXPECT_NEAR(colour[1], 0x66, 12);
  EXPECT_NEAR(colour[2], 0xcc, 12);
  EXPECT_EQ(sources[2].id, "window:" + std::to_string(smallest));
  XCloseDisplay(connection);
}

}  // namespace
}  // namespace halvorsine::desktop
