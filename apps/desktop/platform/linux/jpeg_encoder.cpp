/*
 * Encodes a 32-bit BGRA frame as JPEG, scaled on request. A frame that already has the wanted size
 * goes to libjpeg directly; any other is first copied to an RGB pixbuf, scaled there and then
 * compressed. Failures come back as text in the result, including those libjpeg reports through
 * its error handler.
 */
#include "apps/desktop/platform/linux/jpeg_encoder.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace halvorsine::desktop {

namespace {

// JPEG stores a side in 16 bits. The limit also keeps the casts to int below lossless.
constexpr std::uint32_t kLargestSide = 65535;

struct PixbufUnref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

// Reverses the colour order and drops the fourth byte, so a pixel of 10, 20, 30, 255 becomes 30,
// 20, 10. Both sides step by their own stride, since rows may be padded.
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

// libjpeg reports a failure by calling error_exit, which must not return: it jumps back.
struct JumpingErrors {
  // This must stay the first member: jump_back gets a pointer to the manager and casts it to the
  // whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jump_back(j_common_ptr info) {
  auto* errors = reinterpret_cast<JumpingErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Rows of `stride` bytes in `space` (BGRX or RGB) as a baseline JPEG.
JpegBytes compress(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                   std::size_t stride, J_COLOR_SPACE space, int components, int quality) {
  jpeg_compress_struct info{};
  JumpingErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jump_back;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  // setjmp answers 0 when called and 1 after jump_back. It has to be set before the first libjpeg
  // call that can fail.
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return std::string(errors.message);
  }
  jpeg_create_compress(&info);
  // libjpeg allocates the output and replaces it as it grows; pointer and length are final after
  // jpeg_finish_compress, and the buffer is ours to free.
  jpeg_mem_dest(&info, &buffer, &length);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = space;
  // The defaults depend on in_color_space, so it is set before this call, and the quality after
  // it, or it would be overwritten.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPROW>(pixels + std::size_t{info.next_scanline} * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> jpeg(buffer, buffer + length);
  std::free(buffer);
  return jpeg;
}

}  // namespace

JpegBytes encode_jpeg(const BgraImage& image, FrameSize size, int quality) {
  // Sizes are checked before emptiness, so a frame 70000 wide without pixels answers "frame too
  // large".
  if (image.width > kLargestSide || image.height > kLargestSide || size.width > kLargestSide ||
      size.height > kLargestSide)
    return std::string("frame too large");
  if (!image.pixels || image.width == 0 || image.height == 0 || size.width == 0 || size.height == 0)
    return std::string("empty frame");
  // libjpeg-turbo reads four-byte BGRX itself, which saves the copy and the scaling.
  if (size.width == image.width && size.height == image.height)
    return compress(image.pixels, image.width, image.height, image.stride, JCS_EXT_BGRX, 4,
                    quality);
  auto rgb = rgb_copy(image);
  if (!rgb)
    return std::string("out of memory");
  // The scaled image is made before reset releases the unscaled one.
  rgb.reset(gdk_pixbuf_scale_simple(rgb.get(), static_cast<int>(size.width),
                                    static_cast<int>(size.height), GDK_INTERP_BILINEAR));
  if (!rgb)
    return std::string("out of memory");
  return compress(gdk_pixbuf_get_pixels(rgb.get()), size.width, size.height,
                  static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgb.get())), JCS_RGB, 3,
                  quality);
}

}  // namespace halvorsine::desktop
