/*
 * Feeds hand-written server answers to url_preview_from_answer and checks which ones make a
 * preview and what it holds. No client or network is involved, as fetch_url_preview is not called
 * here.
 */
#include "core/timeline/link_preview.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace halvorsine::timeline {
namespace {

using nlohmann::json;

TEST(LinkPreview, AnswersNoPreviewWithoutTitleDescriptionOrMatrixImage) {
  // Covers in turn an empty answer, a site name with a size, an image outside Matrix, a title of
  // the wrong type and an answer that is not an object.
  const json nothing_to_show[] = {
      json::object(),
      {{"og:site_name", "Site"}, {"og:image:width", 640}},
      {{"og:image", "https://example.org/a.png"}},
      {{"og:title", 5}},
      json::array(),
  };
  for (const auto& answer : nothing_to_show)
    EXPECT_FALSE(url_preview_from_answer("https://example.org", answer)) << answer;
}

TEST(LinkPreview, ReadsTheOpenGraphProperties) {
  const auto preview = url_preview_from_answer("https://example.org/start",
                                               {{"og:title", "Title"},
                                                {"og:description", "About"},
                                                {"og:site_name", "Site"},
                                                {"og:url", "https://example.org/elsewhere"},
                                                {"og:image", "mxc://hs/image"},
                                                {"og:image:width", 640},
                                                {"og:image:height", "480"}});
  ASSERT_TRUE(preview);
  // The answer's og:url names another page, yet the preview keeps the url it was asked for.
  EXPECT_EQ(preview->url, "https://example.org/start");
  EXPECT_EQ(preview->title, "Title");
  EXPECT_EQ(preview->description, "About");
  EXPECT_EQ(preview->site_name, "Site");
  EXPECT_EQ(preview->image_url, "mxc://hs/image");
  EXPECT_EQ(preview->image_width, 640u);
  EXPECT_FALSE(preview->image_height);  // a number written as a string
}

TEST(LinkPreview, AMatrixImageAloneIsAPreviewAndAWebImageIsDropped) {
  const auto image_only = url_preview_from_answer("u", {{"og:image", "mxc://hs/i"}});
  ASSERT_TRUE(image_only);
  EXPECT_EQ(image_only->image_url, "mxc://hs/i");
  EXPECT_FALSE(image_only->title);
  // The upper-case scheme fails the case-sensitive prefix test, so the image is dropped while the
  // title still makes a preview.
  const auto web_image =
      url_preview_from_answer("u", {{"og:title", "T"}, {"og:image", "MXC://hs/i"}});
  ASSERT_TRUE(web_image);
  EXPECT_FALSE(web_image->image_url);
}

}  // namespace
}  // namespace halvorsine::timeline
