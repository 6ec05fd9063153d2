/*
 * Checks which content types pass unchanged and which become the binary default.
 */
#include "sdk/media/media_upload.hpp"

#include <gtest/gtest.h>

namespace halvorsine::sdk::media {
namespace {

TEST(MediaUpload, KeepsAReadableContentTypeAndFallsBackForAnyOther) {
  // The rejected rows lack a slash, have an empty type or subtype, or hold a space or line break
  // that no token may contain.
  const std::pair<std::string, std::string> cases[] = {
      {"image/png", "image/png"},
      {"text/plain; charset=utf-8", "text/plain; charset=utf-8"},
      {"application/vnd.custom+json", "application/vnd.custom+json"},
      {"", "application/octet-stream"},
      {"image", "application/octet-stream"},
      {"/png", "application/octet-stream"},
      {"image/", "application/octet-stream"},
      {"image/png\r\nX-Injected: 1", "application/octet-stream"},
      {"ima ge/png", "application/octet-stream"},
      {"not a mime type", "application/octet-stream"},
  };
  // The given text is printed on a failure to show which row it was.
  for (const auto& [given, expected] : cases)
    EXPECT_EQ(content_type_or_default(given), expected) << given;
}

}  // namespace
}  // namespace halvorsine::sdk::media
