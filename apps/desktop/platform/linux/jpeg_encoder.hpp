#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "apps/desktop/capture/bgra_image.hpp"
#include "apps/desktop/capture/fit_size.hpp"
#include "apps/desktop/capture/screen_capture.hpp"

namespace halvorsine::desktop {

// The picture scaled to `size` and encoded as a baseline JPEG at `quality` (0-100), or the
// encoder's error text.
JpegBytes encode_jpeg(const BgraImage& image, FrameSize size, int quality);

}  // namespace halvorsine::desktop
