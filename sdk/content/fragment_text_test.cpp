/*
 * Checks one fragment with nested elements, a comment, a table and entities.
 */
#include "sdk/content/fragment_text.hpp"

#include <gtest/gtest.h>

#include "sdk/content/html_fragment.hpp"

namespace halvorsine::sdk::content {
namespace {

TEST(FragmentText, GivesTheTextInDocumentOrderEscaped) {
  const auto fragment = HtmlFragment::parse(
      "<p>one <b>t<i>w</i>o</b></p><!-- not this --><table><tr><td>3 &amp; &lt;4&gt;</td></tr>"
      "</table>five",
      1 << 20);
  ASSERT_TRUE(fragment);
  // Cell and block borders add no space, so "two" meets "3"; the parser decodes the entities and
  // the writer escapes them again.
  EXPECT_EQ(write_fragment_text(fragment->root()), "one two3 &amp; &lt;4&gt;five");
}

}  // namespace
}  // namespace halvorsine::sdk::content
