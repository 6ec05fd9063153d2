/*
 * Pins down markdown_to_html by comparing whole output strings, so wrapper tags, escapes and inner
 * line feeds all count. Four tests walk tables of inputs: text that must give nullopt, syntax, raw
 * HTML with script links, and images. The last test passes one rendered document on to
 * sanitize_message_html and searches the result for fragments. No state is shared between the
 * tests, so a new case only needs a row in the fitting table.
 */
#include "sdk/content/markdown_html.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sdk/content/html_sanitizer.hpp"

namespace halvorsine::sdk::content {
namespace {

// The html member is optional so that it compares directly with the function's result; a row
// holding a string therefore also fails when the answer is nullopt.
struct Case {
  std::string text;
  std::optional<std::string> html;
};

TEST(MarkdownHtml, AnswersNothingForTextWithoutSyntax) {
  const std::vector<std::string> plain = {
      "",
      "   ",
      "hello",
      "  spaces around  ",
      "two\nlines",
      "windows\r\nline ends",
      "one\n\ntwo paragraphs\n\n\n",
      "AT&T and 1 < 2 > 0",
      "a bare https://example.org link",
      "a | b without a delimiter row",
      "trailing backslash\\",
      "<script>alert(1)</script>",
      "text\n<div>\nraw html block",
      "[ref]: https://example.org\n\ndefinitions are consumed",
  };
  for (const std::string& text : plain) {
    EXPECT_EQ(markdown_to_html(text), std::nullopt) << text;
  }
}

TEST(MarkdownHtml, RendersSyntax) {
  // The escape and entity rows count as syntax because the parsed text differs from the source:
  // "AT&amp;T" parses to "AT&T", which the renderer escapes again. "*a*" followed by a second
  // block keeps its <p> wrappers, unlike "*hi*" alone.
  const std::vector<Case> cases = {
      {"*hi*", "<em>hi</em>"},
      {"**bold** and _it_", "<strong>bold</strong> and <em>it</em>"},
      {"~~gone~~", "<del>gone</del>"},
      {"`code`", "<code>code</code>"},
      {"# Title", "<h1>Title</h1>"},
      {"> quote", "<blockquote>\n<p>quote</p>\n</blockquote>"},
      {"- item", "<ul>\n<li>item</li>\n</ul>"},
      {"    indented", "<pre><code>indented\n</code></pre>"},
      {"a \\*literal\\* star", "a *literal* star"},
      {"AT&amp;T", "AT&amp;T"},
      {"<https://example.org>", "<a href=\"https://example.org\">https://example.org</a>"},
      {"[site](https://example.org)", "<a href=\"https://example.org\">site</a>"},
      {"**a**\nb", "<strong>a</strong><br />\nb"},
      {"hard  \nbreak", "hard<br />\nbreak"},
      {"*a*\n\nb", "<p><em>a</em></p>\n<p>b</p>"},
      {"a | b\n--|--\n1|2",
       "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
       "<td>1</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(markdown_to_html(test.text), test.html) << test.text;
  }
}

TEST(MarkdownHtml, NeverPassesRawHtmlOrScriptLinks) {
  // Raw HTML needs real syntax beside it here, since alone it would give nullopt. The three-line
  // script block turns into one paragraph with two soft breaks, hence the two <br />.
  const std::vector<Case> cases = {
      {"**x** <script>alert(1)</script>",
       "<strong>x</strong> &lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<b onclick=\"x\">raw</b> *md*", "&lt;b onclick=&quot;x&quot;&gt;raw&lt;/b&gt; <em>md</em>"},
      {"*a*\n\n<script>\nalert(1)\n</script>",
       "<p><em>a</em></p>\n<p>&lt;script&gt;<br />\nalert(1)<br />\n&lt;/script&gt;</p>"},
      {"```\n<script>\n```", "<pre><code>&lt;script&gt;\n</code></pre>"},
      {"[x](javascript:alert(1)) [y](JAVASCRIPT:alert(1))",
       "<a href=\"\">x</a> <a href=\"\">y</a>"},
      {"![i](javascript:alert(1))", "i"},
  };
  for (const Case& test : cases) {
    const std::optional<std::string> html = markdown_to_html(test.text);
    EXPECT_EQ(html, test.html) << test.text;
    // EXPECT_EQ carries on after a mismatch, so this must stop the test before an empty optional
    // is dereferenced below.
    ASSERT_TRUE(html);
    EXPECT_EQ(html->find("<script"), std::string::npos);
    EXPECT_EQ(html->find("javascript:"), std::string::npos);
  }
}

TEST(MarkdownHtml, KeepsOnlyContentImagesAsImages) {
  // In the nested rows the inner image is replaced first, so the outer one collects "in" plus "
  // out" as its description.
  const std::vector<Case> cases = {
      {"![a](mxc://example.org/abc)", "<img src=\"mxc://example.org/abc\" alt=\"a\" />"},
      {"![a](https://evil.example/p.png)", "<a href=\"https://evil.example/p.png\">a</a>"},
      {"![a *b* `c`\nd](http://evil.example/p.png \"title\")",
       "<a href=\"http://evil.example/p.png\">a b c d</a>"},
      {"![a<b](//evil.example/p.png)", "a&lt;b"},
      {"![x](data:image/png;base64,AAAA)", "x"},
      {"[![a](https://evil.example/p.png)](https://example.org)",
       "<a href=\"https://example.org\">a</a>"},
      {"![![in](https://evil.example/i.png) out](https://evil.example/o.png)",
       "<a href=\"https://evil.example/o.png\">in out</a>"},
      {"![![in](https://evil.example/i.png)](mxc://example.org/abc)",
       "<img src=\"mxc://example.org/abc\" alt=\"in\" />"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(markdown_to_html(test.text), test.html) << test.text;
  }
}

TEST(MarkdownHtml, RendersWhatTheSanitiserKeeps) {
  // Dereferencing is fine because the heading is no plain paragraph, so the result holds a value.
  const std::string html = *markdown_to_html(
      "# T\n\n**b** _i_ ~~s~~ `c` [l](https://x.org)\n\n> q\n\n1. one\n2. two\n\n"
      "```rust\nfn x() {}\n```\n\na | b\n--|--\n1|2");
  // The sanitiser's second reading settles the whitespace between table rows; nothing is lost.
  const std::string cleaned = sanitize_message_html(html);
  for (const char* kept :
       {"<h1>", "<strong>", "<em>", "<del>", "<code>", "href=\"https://x.org\"", "<blockquote>",
        "<ol>", "<pre><code class=\"language-rust\">", "<table>", "<td>2</td>"}) {
    EXPECT_NE(cleaned.find(kept), std::string::npos) << kept << " in " << cleaned;
  }
}

}  // namespace
}  // namespace halvorsine::sdk::content
