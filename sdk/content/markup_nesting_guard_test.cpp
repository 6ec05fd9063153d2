#include "sdk/content/markup_nesting_guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorsine::sdk::content {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

TEST(MarkupNestingGuard, CopiesMarkupBelowTheLimit) {
  const std::vector<std::string> unchanged = {
      "plain text < with > odd & characters",
      repeated("<div>", 9) + "x" + repeated("</div>", 9) + repeated("<span>", 9),
      // tags inside comments, attribute values, raw text and script content are no tags
      "<!--" + repeated("<div>", 20) + "-->" + "<a title=\"" + repeated("<div>", 20) + "\">",
      "<style>" + repeated("<div>", 20) + "</style><textarea>" + repeated("<b>", 20) +
          "</textarea>",
      "<script><!--<script>" + repeated("<div>", 20) + "</script>" + repeated("<div>", 5) +
          "--></script>",
      // items whose end tags are left out do not add up
      "<ul>" + repeated("<li>x", 30) + "</ul><ul>" + repeated("<li><p>x", 30) + "</ul>",
      "<table>" + repeated("<tr><td>a<td>b", 30) + "</table>",
      repeated("<p>para", 30),
      // void elements never count
      repeated("<br><img src=x><hr>", 30),
  };
  for (const std::string& html : unchanged) {
    EXPECT_EQ(limit_markup_nesting(html, 10), html) << html;
  }
}

TEST(MarkupNestingGuard, RemovesDeeperStartTagsWithTheirEndTags) {
  const std::string html =
      "<p>a</p>" + repeated("<div>", 15) + "deep" + repeated("</div>", 15) + "<p>b</p>";
  EXPECT_EQ(limit_markup_nesting(html, 10),
            "<p>a</p>" + repeated("<div>", 10) + "deep" + repeated("</div>", 10) + "<p>b</p>");
}

TEST(MarkupNestingGuard, CountsElementsTheParserMayKeepOpen) {
  // The parser ignores "</div>" inside a table and "</b>" past a block, so these keep counting.
  EXPECT_EQ(limit_markup_nesting(repeated("<div><table></div>", 10), 6),
            repeated("<div><table></div>", 3));
  EXPECT_EQ(limit_markup_nesting(repeated("<b><div></b>", 4), 4), repeated("<b><div></b>", 2));
}

TEST(MarkupNestingGuard, StopsClosingWhereItCannotTellTextFromTags) {
  // Inside SVG a <style> is no raw text, inside MathML text a <script> is: from the first such
  // element on, end tags close nothing.
  const std::string unsure = "<svg><style></style></svg>";
  EXPECT_EQ(limit_markup_nesting(unsure + repeated("<i></i>", 10), 6),
            unsure + repeated("<i></i>", 4));
}

}  // namespace
}  // namespace halvorsine::sdk::content
