#include "apps/desktop/platform/linux/x11_frame_grabber.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "apps/desktop/platform/linux/xvfb_display.hpp"

namespace halvorsine::desktop {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Rgb {
  int red, green, blue;
};

// One received frame: when it arrived and its JPEG bytes.
struct Received {
  Clock::time_point at;
  std::vector<std::uint8_t> jpeg;
};

// The page's side of the `frames` channel: keeps every JPEG with its arrival time.
class FrameChannel : public ShellChannel {
 public:
  bool send(std::string) override { return false; }
  bool send_binary(std::vector<std::uint8_t> bytes) override {
    std::lock_guard lock(mutex_);
    frames_.push_back({Clock::now(), std::move(bytes)});
    arrived_.notify_all();
    return true;
  }
  // Waits until `done` holds for the frames so far; false after a generous limit.
  template <typename Done>
  bool wait_until(Done&& done, std::chrono::seconds limit = 60s) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return done(frames_); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Received> frames_;
};

// A decoded frame: its size and the colour at a point.
class Decoded {
 public:
  explicit Decoded(const std::vector<std::uint8_t>& jpeg) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
    gdk_pixbuf_loader_write(loader, jpeg.data(), jpeg.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
      pixbuf_ = GDK_PIXBUF(g_object_ref(pixbuf));
    g_object_unref(loader);
  }
  ~Decoded() {
    if (pixbuf_)
      g_object_unref(pixbuf_);
  }
  int width() const { return pixbuf_ ? gdk_pixbuf_get_width(pixbuf_) : 0; }
  int height() const { return pixbuf_ ? gdk_pixbuf_get_height(pixbuf_) : 0; }
  Rgb at(int x, int y) const {
    const guchar* pixel = gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) +
                          x * gdk_pixbuf_get_n_channels(pixbuf_);
    return {pixel[0], pixel[1], pixel[2]};
  }

 private:
  GdkPixbuf* pixbuf_ = nullptr;
};

bool near(Rgb seen, Rgb expected) {
  return std::abs(seen.red - expected.red) < 24 && std::abs(seen.green - expected.green) < 24 &&
         std::abs(seen.blue - expected.blue) < 24;
}

constexpr std::array<Rgb, 4> kQuadrants = {Rgb{220, 30, 30}, Rgb{30, 200, 60}, Rgb{40, 60, 230},
                                           Rgb{250, 250, 250}};

// A window that paints four coloured quadrants: top left, top right, bottom left, bottom right.
class PatternWindow {
 public:
  PatternWindow(Display* display, int x, int y, unsigned width, unsigned height)
      : display_(display), width_(width), height_(height) {
    window_ =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0);
    XStoreName(display, window_, "Pattern");
    XMapWindow(display, window_);
    gc_ = XCreateGC(display, window_, 0, nullptr);
  }
  ~PatternWindow() {
    XFreeGC(display_, gc_);
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  Window id() const { return window_; }

  // Polls until the window manager has shown the window.
  bool wait_viewable() {
    for (int i = 0; i < 3000; ++i) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display_, window_, &attributes);
      if (attributes.map_state == IsViewable)
        return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  void paint() {
    const int half_width = static_cast<int>(width_ / 2);
    const int half_height = static_cast<int>(height_ / 2);
    for (int i = 0; i < 4; ++i)
      fill(i % 2 * half_width, i / 2 * half_height, width_ - half_width, height_ - half_height,
           kQuadrants[i]);
  }
  void fill(int x, int y, unsigned width, unsigned height, Rgb colour) {
    XSetForeground(display_, gc_,
                   static_cast<unsigned long>(colour.red << 16 | colour.green << 8 | colour.blue));
    XFillRectangle(display_, window_, gc_, x, y, width, height);
    XSync(display_, False);
  }
  // Polls until the window manager has put this window's top left corner on `other`'s.
  void move_over(const PatternWindow& other) {
    const auto [x, y] = other.root_position();
    for (int i = 0; i < 3000 && root_position() != std::pair{x, y}; ++i) {
      XMoveWindow(display_, window_, x, y);
      XSync(display_, False);
      std::this_thread::sleep_for(10ms);
    }
  }
  std::pair<int, int> root_position() const {
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
  }
  // The colour the screen shows at a point of this window.
  Rgb on_screen(int x, int y) const {
    const auto [left, top] = root_position();
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), left + x, top + y, 1, 1,
                              AllPlanes, ZPixmap);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>(pixel >> 16 & 0xff), static_cast<int>(pixel >> 8 & 0xff),
            static_cast<int>(pixel & 0xff)};
  }
  void resize(unsigned width, unsigned height) {
    width_ = width;
    height_ = height;
    XResizeWindow(display_, window_, width, height);
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_;
  GC gc_;
  unsigned width_;
  unsigned height_;
};

// Sets the desktop's background to a dark colour above and coloured noise below.
void paint_desktop_with_noise(Display* display) {
  const int screen = DefaultScreen(display);
  const auto width = static_cast<unsigned>(DisplayWidth(display, screen));
  const auto height = static_cast<unsigned>(DisplayHeight(display, screen));
  std::vector<char> pixels(std::size_t{width} * height * 4, 0x30);
  std::uint32_t state = 12345;
  for (std::size_t i = pixels.size() / 2; i < pixels.size(); ++i) {
    state = state * 1664525 + 1013904223;
    pixels[i] = static_cast<char>(state >> 24);
  }
  const Window root = DefaultRootWindow(display);
  const Pixmap background = XCreatePixmap(display, root, width, height,
                                          static_cast<unsigned>(DefaultDepth(display, screen)));
  XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                               static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                               pixels.data(), width, height, 32, 0);
  XPutImage(display, background, DefaultGC(display, screen), image, 0, 0, 0, 0, width, height);
  image->data = nullptr;  // the vector owns the pixels
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(display, root, background);
  XClearWindow(display, root);
  XFreePixmap(display, background);
  XSync(display, False);
}

// The most frames that arrived within any `span`.
std::size_t most_within(const std::vector<Received>& frames, Clock::duration span) {
  std::size_t most = 0;
  std::size_t first = 0;
  for (std::size_t last = 0; last < frames.size(); ++last) {
    while (frames[last].at - frames[first].at > span)
      ++first;
    most = std::max(most, last - first + 1);
  }
  return most;
}

double cpu_seconds_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15)
      ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double own_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class X11FrameGrabberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.name())
      GTEST_SKIP() << "Xvfb could not start";
    setenv("DISPLAY", display_.name()->c_str(), 1);
    ASSERT_TRUE(display_.start("openbox"));
    connection_ = XOpenDisplay(display_.name()->c_str());
    ASSERT_NE(connection_, nullptr);
  }
  void TearDown() override {
    capture_.stop();
    if (connection_)
      XCloseDisplay(connection_);
  }

  std::optional<std::string> start(const std::string& id) {
    return capture_.start(id, false, frames_, frames_, make_linux_capture_platform());
  }

  testing::XvfbDisplay display_{"1920x1080x24"};
  Display* connection_ = nullptr;
  std::shared_ptr<FrameChannel> frames_ = std::make_shared<FrameChannel>();
  Capture capture_;
};

TEST_F(X11FrameGrabberTest, AWindowStreamsItsPatternAbout30TimesASecondAlsoWhenCovered) {
  PatternWindow pattern(connection_, 100, 100, 320, 240);
  ASSERT_TRUE(pattern.wait_viewable());
  pattern.paint();
  // A window in front of the captured one does not show in its frames.
  PatternWindow cover(connection_, 150, 150, 200, 200);
  ASSERT_TRUE(cover.wait_viewable());
  cover.move_over(pattern);
  cover.fill(0, 0, 200, 200, {0, 0, 0});
  // The screen shows the cover over the pattern's middle.
  ASSERT_TRUE(near(pattern.on_screen(160, 120), {0, 0, 0}));

  ASSERT_EQ(start("window:" + std::to_string(pattern.id())), std::nullopt);
  const std::array<std::pair<int, int>, 4> centres = {std::pair{80, 60}, std::pair{240, 60},
                                                      std::pair{80, 180}, std::pair{240, 180}};
  const auto shows_pattern = [&](const Decoded& frame) {
    for (int i = 0; i < 4; ++i) {
      if (!near(frame.at(centres[i].first, centres[i].second), kQuadrants[i]))
        return false;
    }
    return true;
  };
  // The window manager may still clear the window while it settles (and the window's pixels
  // kept off screen start from what the screen showed), so paint until a frame painted
  // afterwards shows the whole pattern.
  bool shown = false;
  for (int attempt = 0; attempt < 100 && !shown; ++attempt) {
    pattern.paint();
    const auto painted_at = Clock::now();
    ASSERT_TRUE(frames_->wait_until([&](auto& frames) {
      if (frames.empty() || frames.back().at < painted_at)
        return false;
      const Decoded frame(frames.back().jpeg);
      EXPECT_EQ(frame.width(), 320);
      EXPECT_EQ(frame.height(), 240);
      shown = shows_pattern(frame);
      return true;
    }));
  }
  ASSERT_TRUE(shown) << "no frame showed the pattern";

  // The pointer over the white quadrant is drawn into the frames (the X server's default
  // pointer is dark with a light outline).
  XWarpPointer(connection_, None, pattern.id(), 0, 0, 0, 0, 240, 180);
  XSync(connection_, False);
  // Painted again while waiting: the window manager may clear the window meanwhile, and a frame
  // without the quadrant says nothing about the pointer.
  bool pointer_drawn = false;
  for (int attempt = 0; attempt < 20 && !pointer_drawn; ++attempt) {
    pattern.paint();
    const auto painted_at = Clock::now();
    frames_->wait_until(
        [&](auto& frames) {
          if (frames.back().at < painted_at)
            return false;
          const Decoded frame(frames.back().jpeg);
          if (!near(frame.at(200, 215), kQuadrants[3]))
            return false;
          for (int y = 175; y <= 185; ++y) {
            for (int x = 235; x <= 245; ++x) {
              if (frame.at(x, y).red < 100)
                pointer_drawn = true;
            }
          }
          return pointer_drawn;
        },
        3s);
  }
  EXPECT_TRUE(pointer_drawn) << "no frame showed the pointer over the pattern";
  XWarpPointer(connection_, None, DefaultRootWindow(connection_), 0, 0, 0, 0, 1900, 1060);
  XSync(connection_, False);

  // At least 25 frames a second over some two seconds (on a busy machine it may take a
  // while before two seconds run smoothly).
  EXPECT_TRUE(frames_->wait_until([&](auto& frames) { return most_within(frames, 2s) > 50; }));
  std::size_t at_start = 0;
  const auto counting_from = Clock::now();
  frames_->wait_until([&](auto& frames) {
    if (!at_start)
      at_start = frames.size();
    if (Clock::now() - counting_from < 3s)
      return false;
    std::printf("[figures] window frames: %.1f per second over 3 s\n",
                static_cast<double>(frames.size() - at_start) /
                    std::chrono::duration<double>(Clock::now() - counting_from).count());
    return true;
  });

  // A change on screen reaches the channel within about one frame interval.
  const auto changed_at = Clock::now();
  pattern.fill(0, 0, 160, 120, {0, 0, 0});
  Clock::time_point seen_at;
  std::size_t checked = 0;
  EXPECT_TRUE(frames_->wait_until([&](auto& frames) {
    for (; checked < frames.size(); ++checked) {
      if (frames[checked].at < changed_at)
        continue;
      if (near(Decoded(frames[checked].jpeg).at(80, 60), {0, 0, 0})) {
        seen_at = frames[checked].at;
        return true;
      }
    }
    return false;
  }));
  std::printf("[figures] window change to frame: %.1f ms\n",
              std::chrono::duration<double, std::milli>(seen_at - changed_at).count());

  // A resized window streams at its new size. (The window manager decides on the resize, and
  // a busy one may drop the request: it is asked again.)
  bool resized = false;
  for (int attempt = 0; attempt < 60 && !resized; ++attempt) {
    pattern.resize(400, 300);
    resized = frames_->wait_until(
        [&](auto& frames) {
          const Decoded last(frames.back().jpeg);
          return last.width() == 400 && last.height() == 300;
        },
        1s);
  }
  EXPECT_TRUE(resized);
}

TEST_F(X11FrameGrabberTest, AWholeScreenStreamsAt1920x1080AndUnknownSourcesAreRefused) {
  EXPECT_EQ(start("screen:999999"), "screen not found");
  EXPECT_EQ(start("window:1"), "window not found");

  int count = 0;
  XRRMonitorInfo* monitors =
      XRRGetMonitors(connection_, DefaultRootWindow(connection_), True, &count);
  ASSERT_GE(count, 1);
  const auto screen = "screen:" + std::to_string(monitors[0].name);
  XRRFreeMonitors(monitors);

  // Something hard to encode: coloured noise over the lower half of the desktop.
  paint_desktop_with_noise(connection_);

  ASSERT_EQ(start(screen), std::nullopt);
  ASSERT_TRUE(frames_->wait_until([](auto& frames) { return !frames.empty(); }));
  const double own_before = own_cpu_seconds();
  const double server_before = cpu_seconds_of(display_.pid());
  const auto started = Clock::now();
  std::size_t first_counted = 0;
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(frames_->wait_until([&](auto& frames) {
    if (!first_counted)
      first_counted = frames.size();
    if (Clock::now() - started < 5s)
      return false;
    jpeg = frames.back().jpeg;
    first_counted = frames.size() - first_counted;
    return true;
  }));
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf(
      "[figures] screen 1920x1080: %.1f frames per second, %.0f%% of a core in the program, "
      "%.0f%% in the X server, %zu bytes per frame\n",
      static_cast<double>(first_counted) / seconds,
      100 * (own_cpu_seconds() - own_before) / seconds,
      100 * (cpu_seconds_of(display_.pid()) - server_before) / seconds, jpeg.size());
  const Decoded frame(jpeg);
  EXPECT_EQ(frame.width(), 1920);
  EXPECT_EQ(frame.height(), 1080);
}

}  // namespace
}  // namespace halvorsine::desktop
