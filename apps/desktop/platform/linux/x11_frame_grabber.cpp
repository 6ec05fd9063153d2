/*
 * Captures a monitor or a window of an X server at about 30 pictures a second and supplies the
 * Linux functions of the capture platform. Starting checks the target on a new connection, then
 * moves that connection into a Grabber owned by a thread. The thread loops until the stop flag is
 * set: it finds the area to read, fetches the pixels through shared memory or over the connection,
 * draws the pointer into them and passes the picture to store_captured_frame. The pixel buffer is
 * reused or freed afterwards, so a picture is valid only during that call.
 */
#include "apps/desktop/platform/linux/x11_frame_grabber.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "apps/desktop/capture/frame_scaling.hpp"
#include "apps/desktop/platform/linux/jpeg_encoder.hpp"
#include "apps/desktop/platform/linux/pulse_system_audio.hpp"

namespace halvorsine::desktop {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::nanoseconds(33'333'000);

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb replies are allocated with malloc and come back null on failure, when nothing is freed.
template <typename Reply>
ReplyPtr<Reply> own(Reply* reply) {
  return {reply, &std::free};
}

struct Connection {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  // xcb_connect returns an object even when connecting fails, and that too has to be disconnected.
  ~Connection() {
    if (connection)
      xcb_disconnect(connection);
  }
};

struct Area {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::optional<Area> monitor_area(xcb_connection_t* connection, xcb_window_t root,
                                 std::uint64_t name) {
  // The 1 limits the answer to active monitors, so an inactive one is not found.
  auto reply = own(xcb_randr_get_monitors_reply(
      connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
  if (!reply)
    return std::nullopt;
  auto monitors = xcb_randr_get_monitors_monitors_iterator(reply.get());
  for (; monitors.rem; xcb_randr_monitor_info_next(&monitors)) {
    const auto* monitor = monitors.data;
    if (monitor->name == name)
      return Area{monitor->x, monitor->y, monitor->width, monitor->height};
  }
  return std::nullopt;
}

// Draws the pointer's picture (premultiplied ARGB, its top left corner at `left`, `top` in the
// picture's coordinates) over the BGRA picture.
void draw_cursor(std::uint8_t* pixels, const Area& area, const std::uint32_t* cursor,
                 std::int32_t left, std::int32_t top, std::uint32_t width, std::uint32_t height) {
  for (std::uint32_t row = 0; row < height; ++row) {
    // Signed 64-bit, since the pointer can start left of or above the picture: top -3 makes rows 0
    // to 2 fall outside.
    const std::int64_t y = std::int64_t{top} + row;
    if (y < 0 || y >= area.height)
      continue;
    for (std::uint32_t column = 0; column < width; ++column) {
      const std::int64_t x = std::int64_t{left} + column;
      if (x < 0 || x >= area.width)
        continue;
      const std::uint32_t argb = cursor[row * width + column];
      const std::uint32_t alpha = argb >> 24;
      if (alpha == 0)
        continue;
      std::uint8_t* to = pixels + (static_cast<std::size_t>(y) * area.width + x) * 4;
      // Blue, green and red, lowest byte first; the fourth byte is left alone.
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t source = argb >> (8 * k) & 0xff;
        // The colour is already multiplied by alpha, so only the background is scaled: source 100,
        // alpha 128 over 200 gives 100 + 200 * 127 / 255 = 199.
        to[k] = static_cast<std::uint8_t>(source + to[k] * (255 - alpha) / 255);
      }
    }
  }
}

// A shared-memory segment that the X server writes pictures into.
class SharedImage {
 public:
  explicit SharedImage(xcb_connection_t* connection) : connection_(connection) {}
  ~SharedImage() { release(); }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  // Room for `bytes`; false when the segment cannot be made or attached.
  bool reserve(std::size_t bytes) {
    // The segment only grows, so a window that shrinks keeps using the larger one.
    if (bytes <= size_)
      return true;
    release();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
      return false;
    void* address = shmat(id, nullptr, 0);
    // Marked for removal at once: the segment goes away with the last process detaching it.
    shmctl(id, IPC_RMID, nullptr);
    // shmat reports failure with -1, not null.
    if (address == reinterpret_cast<void*>(-1))
      return false;
    segment_ = xcb_generate_id(connection_);
    // The checked form waits for the server's verdict, so a server that cannot reach this segment,
    // such as one on another machine, is noticed here. The server can attach after the removal
    // mark because this process still holds the segment.
    if (auto error = own(
            xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment_, id, 0)))) {
      shmdt(address);
      segment_ = 0;
      return false;
    }
    address_ = static_cast<std::uint8_t*>(address);
    size_ = bytes;
    return true;
  }

  // The drawable's pixels in `area`, 32 bits per pixel, rows tightly packed; none when the
  // server refuses.
  std::optional<std::uint8_t*> read(xcb_drawable_t drawable, const Area& area) {
    auto reply = own(xcb_shm_get_image_reply(
        connection_,
        xcb_shm_get_image(connection_, drawable, static_cast<std::int16_t>(area.x),
                          static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                          static_cast<std::uint16_t>(area.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          segment_, 0),
        nullptr));
    // Fewer bytes mean a layout other than 32 bits per pixel. 1920 by 1080 needs 8294400 bytes.
    if (!reply || reply->size < std::size_t{area.width} * area.height * 4)
      return std::nullopt;
    return address_;
  }

 private:
  void release() {
    if (!address_)
      return;
    xcb_shm_detach(connection_, segment_);
    xcb_flush(connection_);
    shmdt(address_);
    address_ = nullptr;
    size_ = 0;
  }

  xcb_connection_t* connection_;
  xcb_shm_seg_t segment_ = 0;
  std::uint8_t* address_ = nullptr;
  std::size_t size_ = 0;
};

// Reads pictures of one screen area or one window, through shared memory when the server
// offers it and through the connection otherwise.
class Grabber {
 public:
  Grabber(std::unique_ptr<Connection> connection, CaptureTarget target, std::optional<Area> screen)
      : connection_(std::move(connection)),
        target_(target),
        screen_(screen),
        shared_(connection_->connection) {
    auto* c = connection_->connection;
    // The version replies show which extensions are there; XFixes and Composite also want this
    // exchange before their other requests.
    auto shm = own(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    use_shared_ = shm != nullptr;
    auto xfixes =
        own(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    use_cursor_ = xfixes != nullptr;
    if (target_.kind == CaptureTarget::Kind::window) {
      auto composite =
          own(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
      if (composite) {
        // The server keeps the window's pixels off screen for as long as this connection
        // lives, and reading the window reads those: a window half behind another still
        // reads whole.
        xcb_composite_redirect_window(c, window(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
      }
    }
  }

  // Reads one picture and hands it to `use`; skipped when the source cannot be read now (a
  // window that is unmapped or gone).
  template <typename Use>
  void grab(Use&& use) {
    auto* c = connection_->connection;
    auto source = current_source();
    if (!source)
      return;
    const auto [drawable, area] = *source;
    // A failed reserve falls through to the plain request below, and the next picture tries again.
    if (use_shared_ && shared_.reserve(std::size_t{area.width} * area.height * 4)) {
      if (auto pixels = shared_.read(drawable, area))
        use(with_cursor(*pixels, drawable, area));
      // A refused read skips this picture instead of trying the other way.
      return;
    }
    auto reply = own(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(area.x),
                      static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                      static_cast<std::uint16_t>(area.height), ~0u),
        nullptr));
    if (!reply || xcb_get_image_data_length(reply.get()) <
                      static_cast<int>(std::size_t{area.width} * area.height * 4))
      return;
    use(with_cursor(xcb_get_image_data(reply.get()), drawable, area));
  }

 private:
  xcb_window_t window() const { return static_cast<xcb_window_t>(target_.handle); }

  // The picture with the pointer drawn in, where the server shows the pointer over it.
  BgraImage with_cursor(std::uint8_t* pixels, xcb_drawable_t drawable, const Area& area) {
    // Points at the same pixels, so the pointer drawn below shows in it.
    const BgraImage image{pixels, area.width, area.height, area.width * 4};
    if (!use_cursor_)
      return image;
    auto* c = connection_->connection;
    auto cursor =
        own(xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!cursor)
      return image;
    // The picture's top left corner on the screen.
    std::int32_t origin_x = area.x;
    std::int32_t origin_y = area.y;
    // A window's area starts at 0, 0 in its own coordinates, while the pointer's position is on
    // the root.
    if (drawable != connection_->root) {
      auto translated = own(xcb_translate_coordinates_reply(
          c, xcb_translate_coordinates(c, drawable, connection_->root, 0, 0), nullptr));
      if (!translated)
        return image;
      origin_x = translated->dst_x;
      origin_y = translated->dst_y;
    }
    // The hotspot is the point that x and y name. Pointer 500, 400 with hotspot 4, 2 over a window
    // at 300, 100 is drawn at 196, 298.
    draw_cursor(pixels, area, xcb_xfixes_get_cursor_image_cursor_image(cursor.get()),
                cursor->x - cursor->xhot - origin_x, cursor->y - cursor->yhot - origin_y,
                cursor->width, cursor->height);
    return image;
  }

  std::optional<std::pair<xcb_drawable_t, Area>> current_source() {
    if (screen_)
      return std::pair{connection_->root, *screen_};
    auto* c = connection_->connection;
    // Asked for each picture, so a resized window is read at its new size; a screen's area stays
    // as it was at the start.
    auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window()), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0)
      return std::nullopt;
    return std::pair{window(), Area{0, 0, geometry->width, geometry->height}};
  }

  // Declared before shared_, so that it is destroyed after it: the segment is detached over this
  // connection.
  std::unique_ptr<Connection> connection_;
  CaptureTarget target_;
  std::optional<Area> screen_;
  SharedImage shared_;
  bool use_shared_ = false;
  bool use_cursor_ = false;
};

std::unique_ptr<Connection> connect() {
  auto connection = std::make_unique<Connection>();
  int screen_number = 0;
  connection->connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection->connection))
    return nullptr;
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection->connection));
  // DISPLAY may name a screen other than the first; its root is the one to read.
  for (int i = 0; i < screen_number && screens.rem; ++i)
    xcb_screen_next(&screens);
  if (!screens.rem)
    return nullptr;
  connection->root = screens.data->root;
  return connection;
}

bool window_exists(xcb_connection_t* connection, std::uint64_t handle) {
  // A cast would drop the upper bits and could name a different window: 0x100000001 would become
  // 1.
  if (handle > 0xffffffffu)
    return false;
  return own(xcb_get_window_attributes_reply(
             connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(handle)),
             nullptr)) != nullptr;
}

void run_grabber(Grabber& grabber, FrameSlot& slot, const std::atomic<bool>& stop) {
  std::vector<std::uint8_t> scratch;
  auto next = Clock::now();
  // The flag is read once a round, so a stop during the sleep still lets one more grab run.
  while (!stop.load()) {
    std::this_thread::sleep_until(next);
    // After a slow picture the missed ones are dropped instead of being made up in a burst. With
    // next at 33 ms and the clock at 100, the following time is 100, not 66.
    next = std::max(next + kFrameInterval, Clock::now());
    grabber.grab([&](const BgraImage& image) { store_captured_frame(slot, image, scratch); });
  }
}

}  // namespace

bool x11_capture_available() {
  return connect() != nullptr;
}

// Gives the running thread, or an error text if the connection or target fails; the checks come
// before the thread, so the caller learns of them at once. The caller has to join or detach the
// thread.
std::variant<std::thread, std::string> start_x11_frame_grabber(const CaptureTarget& target,
                                                               std::shared_ptr<FrameSlot> slot,
                                                               CaptureStopFlag stop) {
  auto connection = connect();
  if (!connection)
    return std::string("cannot connect to the X server");
  std::optional<Area> screen;
  if (target.kind == CaptureTarget::Kind::screen) {
    screen = monitor_area(connection->connection, connection->root, target.handle);
    if (!screen)
      return std::string(kScreenNotFound);
  } else if (!window_exists(connection->connection, target.handle)) {
    return std::string(kWindowNotFound);
  }
  // Held by pointer, as a Grabber cannot be moved, and kept by the thread's function until it
  // ends.
  auto grabber = std::make_shared<Grabber>(std::move(connection), target, screen);
  return std::thread([grabber = std::move(grabber), slot = std::move(slot),
                      stop = std::move(stop)] { run_grabber(*grabber, *slot, *stop); });
}

CapturePlatform make_linux_capture_platform() {
  return CapturePlatform{
      .supported = x11_capture_available,
      .start_frames = start_x11_frame_grabber,
      .start_audio = start_pulse_system_audio,
      .encode_jpeg =
          [](const BgraImage& image, int quality) {
            // Encoded at its own size, without scaling.
            return encode_jpeg(image, {image.width, image.height}, quality);
          },
  };
}

}  // namespace halvorsine::desktop
