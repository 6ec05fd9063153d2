/*
 * Checks escaping on mixed markup, quotes and non-ASCII letters, and on empty input.
 */
#include "apps/desktop/lib/notification_text.hpp"

#include <gtest/gtest.h>

namespace halvorsine::desktop {
namespace {

TEST(NotificationText, EscapesWhatMarkupWouldReadAndKeepsTheRest) {
  EXPECT_EQ(notification_plain_text("<b>Tom & Jerry</b> > \"x\" 'y' äß"),
            "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt; &gt; \"x\" 'y' äß");
  // Text that already looks like an entity is escaped too, so it is displayed literally.
  EXPECT_EQ(notification_plain_text("&amp;"), "&amp;amp;");
  EXPECT_EQ(notification_plain_text(""), "");
}

}  // namespace
}  // namespace halvorsine::desktop
