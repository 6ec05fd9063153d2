#include "apps/desktop/platform/linux/jpeg_encoder.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

namespace halvorsine::desktop {

namespace {

constexpr std::uint32_t kLargestSide = 65535;

struct PixbufUnref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

Pixbuf rgb_copy(const BgraImage& image) {
  Pixbuf rgb(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, static_cast<int>(image.width),
                            static_cast<int>(image.height)));
  if (!rgb)
    return rgb;
  const int rgb_stride = gdk_pixbuf_get_rowstride(rgb.get());
  guchar* out = gdk_pixbuf_get_pixels(rgb.get());
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* in = image.pixels + static_cast<std::size_t>(y) * image.stride;
    guchar* row = out + static_cast<std::size_t>(y) * rgb_stride;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      row[3 * x] = in[4 * x + 2];
      row[3 * x + 1] = in[4 * x + 1];
      row[3 * x + 2] = in[4 * x];
    }
  }
  return rgb;
}

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> encode_jpeg(const BgraImage& image,
                                                                 FrameSize size, int quality) {
  if (image.width > kLargestSide || image.height > kLargestSide || size.width > kLargestSide ||
      size.height > kLargestSide)
    return std::string("frame too large");
  if (!image.pixels || image.width == 0 || image.height == 0 || size.width == 0 || size.height == 0)
    return std::string("empty frame");
  auto rgb = rgb_copy(image);
  if (!rgb)
    return std::string("out of memory");
  if (size.width != image.width || size.height != image.height) {
    rgb.reset(gdk_pixbuf_scale_simple(rgb.get(), static_cast<int>(size.width),
                                      static_cast<int>(size.height), GDK_INTERP_BILINEAR));
    if (!rgb)
      return std::string("out of memory");
  }
  gchar* buffer = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  const auto quality_text = std::to_string(quality);
  if (!gdk_pixbuf_save_to_buffer(rgb.get(), &buffer, &length, "jpeg", &error, "quality",
                                 quality_text.c_str(), nullptr)) {
    std::string text = error ? error->message : "JPEG encoding failed";
    g_clear_error(&error);
    return text;
  }
  std::vector<std::uint8_t> jpeg(buffer, buffer + length);
  g_free(buffer);
  return jpeg;
}

}  // namespace halvorsine::desktop
