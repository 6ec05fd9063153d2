/*
 * Runs the sanitiser on fixed markup and compares whole output strings where it can, so a change
 * in escaping, filtering or tree repair shows as a failure. Inputs move from allowed markup
 * through hostile and badly nested markup to the nesting, memory and size limits. Many answers
 * also pass through `expect_inert_and_stable`, which reads them as a browser would and sanitises
 * them once more. That helper uses the message options, so answers made with other options are
 * compared directly instead.
 */
#include "sdk/content/html_sanitizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/content/matrix_html_allowlist.hpp"
#include "sdk/content/testing/inert_html.hpp"

namespace halvorsine::sdk::content {
namespace {

using testing::inertness_fault;

// Reserves the full length first, as some tests build inputs of about half a million bytes; zero
// times gives the empty string.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

// Resumes one byte after each hit, so overlapping hits count too: "aa" is found twice in "aaa".
// The tags counted here cannot overlap themselves.
std::size_t count_of(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (auto at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Checks one sanitised answer: inert when a browser reads it, and unchanged when sanitised again.
void expect_inert_and_stable(const std::string& input, const std::string& output) {
  // `inertness_fault` answers with a description of the first problem or an empty string, so
  // comparing with "" prints the fault itself on failure.
  EXPECT_EQ(inertness_fault(output), "") << "input: " << input << "\noutput: " << output;
  EXPECT_EQ(sanitize_message_html(output), output) << "input: " << input;
}

// Owns its strings because some cases are joined from `repeated` results, which a view would
// outlive.
struct Case {
  std::string input;
  std::string expected;
};

// Each input is already in the form the writer produces: lower-case names, double-quoted
// attributes, explicit table bodies and end tags. Only then can the answer equal the input. The
// upper-case link schemes show that matching ignores case while the value is written as it came.
// In the last case the parser swallows the line feed right after the pre tag, so the writer has to
// put one back or the blank line would shrink with every pass.
TEST(HtmlSanitizer, KeepsEverythingTheAllowlistAdmits) {
  const std::vector<std::string> kept = {
      "<p>Hello <b>b</b> <i>i</i> <u>u</u> <strong>s</strong> <em>e</em> <s>s</s> "
      "<strike>x</strike> <del>d</del> x<sup>2</sup>y<sub>1</sub></p>",
      "<h1>1</h1><h2>2</h2><h3>3</h3><h4>4</h4><h5>5</h5><h6>6</h6><hr><div>a<br>b</div>",
      "<blockquote><p>quoted</p></blockquote><ul><li>a</li></ul>"
      "<ol start=\"3\" type=\"a\"><li>b</li></ol>",
      "<a href=\"https://matrix.org/\" target=\"_blank\" name=\"top\">https</a>"
      "<a href=\"http://example.org\">http</a><a href=\"ftp://example.org/f\">ftp</a>"
      "<a href=\"mailto:a@example.org\">mail</a><a href=\"magnet:?xt=urn:btih:abc\">magnet</a>"
      "<a href=\"HTTPS://EXAMPLE.ORG\">upper case</a>"
      "<a href=\"matrix:r/room:example.org?action=join\">room</a>"
      "<a href=\"MATRIX:u/alice:example.org\">user</a>",
      "<span data-mx-spoiler=\"\">s</span><span data-mx-spoiler=\"plot\">s</span>"
      "<span data-mx-color=\"#ff00AA\" data-mx-bg-color=\"#000000\">c</span>",
      "<font color=\"#123456\" data-mx-color=\"#abcdef\" data-mx-bg-color=\"#ABCDEF\">f</font>",
      "<span data-mx-maths=\"\\sin(x)\">sin(<i>x</i>)</span><div data-mx-maths=\"x^2\">x²</div>",
      "<pre><code class=\"language-rust\">fn main() {}\n</code></pre><code>inline</code>",
      "<img src=\"mxc://example.org/abc-123_X\" alt=\"a\" title=\"t\" width=\"32\" height=\"32\" "
      "data-mx-emoticon=\"\">",
      "<table><caption>c</caption><thead><tr><th>h</th></tr></thead>"
      "<tbody><tr><td>d</td></tr></tbody></table>",
      "<details><summary>more</summary>hidden</details>",
      "a &amp; b &lt; c &gt; d &quot;e&quot; ünïcødé 😀",
      "<pre>\n\nkeeps the second line feed</pre>",
  };
  for (const std::string& html : kept) {
    EXPECT_EQ(sanitize_message_html(html), html);
    EXPECT_EQ(inertness_fault(html), "") << html;
  }
}

// Expected answers follow from how HTML is tokenised. In the nested script spelling, `<` is a
// legal character inside a tag name, so the first tag is an unknown element called `scr<script`;
// it is unwrapped and the rest is plain text. Link values are judged after character references
// are decoded and with the characters browsers ignore in mind, such as leading spaces and embedded
// tabs or line feeds. A refused value costs only the attribute: the link or image element stays.
TEST(HtmlSanitizer, LeavesNothingActiveInHostileMarkup) {
  // Colours need `#` and exactly six hex digits, so five or seven are refused. Of a class list
  // only a `language-` token with something after the hyphen survives. The noscript case is empty
  // because the element goes with its whole content; ending it at the quoted end tag would have
  // left an image. A stray paragraph end tag creates an empty paragraph, which explains the one
  // inside the heading. A tag cut off inside an attribute value is never emitted, so nothing after
  // the open quote appears.
  const std::vector<Case> cases = {
      // scripts, in any spelling
      {"<script>alert(1)</script>ok", "ok"},
      {"<SCRIPT SRC=//evil.example/x.js></SCRIPT>ok", "ok"},
      {"<scr<script>ipt>alert(1)</script>", "ipt&gt;alert(1)"},
      {"<ScRiPt>alert(1)</sCrIpT><b>ok</b>", "<b>ok</b>"},
      {"<table><td>cell<script>x</script></td></table>",
       "<table><tbody><tr><td>cell</td></tr></tbody></table>"},
      // links
      {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"JaVaScRiPt:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"&#106;avascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"&#x6A;avascript&colon;alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"  javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"\x01 javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"java&#x09;scr&#x0A;ipt:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"vbscript:msgbox(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "<a>x</a>"},
      {"<a href=\"file:///etc/passwd\">x</a>", "<a>x</a>"},
      {"<a href=\"/relative\">x</a><a href=\"//evil.example/\">y</a><a href=\"#f\">z</a>",
       "<a>x</a><a>y</a><a>z</a>"},
      {"<a href='https://x/\"onclick=\"y'>q</a>",
       "<a href=\"https://x/&quot;onclick=&quot;y\">q</a>"},
      // images
      {"<img src=\"http://evil.example/track.png\">", "<img>"},
      {"<img src=\"mxc://example.org/../../x\">", "<img>"},
      {"<img src=x onerror=alert(1)>", "<img>"},
      {"<IMG SRC=\"javascript:alert(1)\">", "<img>"},
      // styles and classes
      {"<p style=\"background:url(javascript:x)\">ok</p>", "<p>ok</p>"},
      {"<style>@import 'x.css'; p { color: red }</style>ok", "ok"},
      {"<code class=\"language-js hljs evil\">c</code>", "<code class=\"language-js\">c</code>"},
      {"<code class=\"evil language-\">c</code><span class=\"x\">s</span>",
       "<code>c</code><span>s</span>"},
      {"<font color=\"red\" data-mx-color=\"#12345\" data-mx-bg-color=\"#1234567\">f</font>",
       "<font>f</font>"},
      // embedded documents, forms and foreign markup
      {"<iframe src=\"https://evil.example\" srcdoc=\"<script>x</script>\">f</iframe>ok", "ok"},
      {"<object data=\"x.swf\"><embed src=\"x\"></object><applet code=x>a</applet>ok", "ok"},
      {"<form action=\"https://evil\"><input name=a value=b><button "
       "formaction=x>Go</button></form>",
       "Go"},
      {"<select><option>a<script>x</script></select><textarea><b>x</b></textarea>ok", "ok"},
      {"<svg onload=alert(1)><a xlink:href=\"javascript:alert(1)\">x</a></svg>ok", "ok"},
      {"<math><mi xlink:href=\"javascript:alert(1)\">x</mi></math>ok", "ok"},
      {"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">", ""},
      {"<template><img src=x onerror=alert(1)></template><title>t</title>ok", "ok"},
      {"<meta http-equiv=\"refresh\" content=\"0;url=javascript:x\"><link rel=stylesheet href=x>"
       "<base href=\"https://evil/\">ok",
       "ok"},
      // comments
      {"a<!-- <script>alert(1)</script> -->b", "ab"},
      {"<!--[if IE]><script>alert(1)</script><![endif]-->ok", "ok"},
      {"<!--->ok<!-- unterminated <b>x</b>", "ok"},
      // broken structure
      {"<b>unclosed <i>tags", "<b>unclosed <i>tags</i></b>"},
      {"<p>a<h1>b</p>", "<p>a</p><h1>b<p></p></h1>"},
      {"<a href=\"https://a\"><a href=\"https://b\">x</a></a>",
       "<a href=\"https://a\"></a><a href=\"https://b\">x</a>"},
      {"<div title=\"unterminated>x", ""},
      {"1 < 2 && 3 > 2", "1 &lt; 2 &amp;&amp; 3 &gt; 2"},
  };
  for (const Case& test : cases) {
    const std::string output = sanitize_message_html(test.input);
    EXPECT_EQ(output, test.expected) << "input: " << test.input;
    expect_inert_and_stable(test.input, output);
  }
}

// Follows the first case through two readings. The button shields the paragraph, so the parser
// leaves the div inside it; unwrapping the button then writes a div directly in a paragraph. On
// rereading, the div's start tag closes the paragraph and the leftover end tag opens an empty one,
// giving paragraph, div, paragraph. The unknown element between two headings and the marquee
// between two links hide the outer element in the same way.
TEST(HtmlSanitizer, AnswersWhatABrowserBuildsFromTheAnswer) {
  // Unwrapping can leave nestings that a parser never builds (a block in a paragraph, a heading
  // in a heading); the answer is what a browser makes of them. A link in a link is unwrapped.
  const std::vector<Case> cases = {
      {"<p><button><div>x</div></button></p>", "<p></p><div>x</div><p></p>"},
      {"<h1><foo><h2>x</h2></foo></h1>", "<h1></h1><h2>x</h2>"},
      {"<a href=\"https://a\"><marquee><a href=\"https://b\">x</a></marquee></a>",
       "<a href=\"https://a\">x</a>"},
      {"<a href=\"https://a\"><table><ol><ol><ol><ol><ol><ol><ol><ol><ol><i><a>x",
       "<a href=\"https://a\"><ol><ol><ol><ol><ol><ol><ol><ol><ol><i>x</i></ol></ol></ol></ol></ol>"
       "</ol></ol></ol></ol><table></table></a>"},
      {"<table><tfoot><tr><td>x", "<table><tbody><tr><td>x</td></tr></tbody></table>"},
      {repeated("<b>", 99) + "<table><tr><td>x",
       repeated("<b>", 99) + "x<table></table>" + repeated("</b>", 99)},
  };
  // In the last case 99 bold elements and the table reach the cap of 100, so the body, row and
  // cell are unwrapped and the text lands directly in the table. A parser moves such text in front
  // of the table, hence `x` before an empty table. Dropping a disallowed tfoot leaves a bare row,
  // and rereading supplies the tbody around it.
  for (const Case& test : cases) {
    const std::string output = sanitize_message_html(test.input);
    EXPECT_EQ(output, test.expected) << "input: " << test.input;
    expect_inert_and_stable(test.input, output);
  }
}

TEST(HtmlSanitizer, RemovesEventHandlersFromEveryAllowedElement) {
  const std::vector<std::string> elements = {
      "font", "del", "h1",     "h2",      "h3",  "h4",   "h5",  "h6",      "blockquote", "p",
      "a",    "ul",  "ol",     "sup",     "sub", "li",   "b",   "i",       "u",          "strong",
      "em",   "s",   "strike", "code",    "hr",  "br",   "div", "table",   "thead",      "tbody",
      "tr",   "th",  "td",     "caption", "pre", "span", "img", "details", "summary"};
  for (const std::string& name : elements) {
    // Stops the test if a listed element is no longer kept; an unwrapped element would lose its
    // attributes anyway and pass the checks below without proving anything.
    ASSERT_EQ(element_rule(name), ElementRule::kKeep) << name;
    const std::string input = "<" + name +
                              " onerror=\"alert(1)\" onclick=alert(2) ONLOAD='alert(3)' "
                              "onmouseover=x style=\"x\" class=\"x\">t</" +
                              name + ">";
    const std::string output = sanitize_message_html(input);
    // The leading space limits the search to attribute names, which follow a space in a written
    // tag.
    EXPECT_EQ(output.find(" on"), std::string::npos) << output;
    EXPECT_EQ(output.find("style"), std::string::npos) << output;
    EXPECT_EQ(output.find("class"), std::string::npos) << output;
    expect_inert_and_stable(input, output);
  }
}

TEST(HtmlSanitizer, ReadsInvalidUtf8AndNulAsReplacementCharacters) {
  const char raw[] = "a\xff\xc3 <b title=\"\xfe\">b\0c</b>";
  // The length is given explicitly because the text holds a null byte, at which the plain string
  // constructor would stop; the 1 taken off is the literal's own terminator.
  const std::string input(raw, sizeof(raw) - 1);
  const std::string output = sanitize_message_html(input);
  // The byte 0xFF and the lone lead byte 0xC3 each become one U+FFFD. The null in the element's
  // text is skipped by the parser, leaving "bc", and the title goes because b does not admit it.
  EXPECT_EQ(output, "a\xEF\xBF\xBD\xEF\xBF\xBD <b>bc</b>");
  expect_inert_and_stable(input, output);
}

TEST(HtmlSanitizer, RemovesReplyFallbacksWithTheirContent) {
  const std::string input =
      "<mx-reply><blockquote><a href=\"https://matrix.to/#/!r:x/$e\">In reply to</a> "
      "<a href=\"https://matrix.to/#/@u:x\">@u:x</a><br>original</blockquote></mx-reply>answer";
  EXPECT_EQ(sanitize_message_html(input), "answer");
  // Removal does not depend on position: a fallback in the middle of a message goes as well.
  EXPECT_EQ(sanitize_message_html("<p>a</p><mx-reply>q</mx-reply>b"), "<p>a</p>b");
}

TEST(HtmlSanitizer, KeepsALeadingReplyFallbackWhenAskedTo) {
  // Needs `sanitize_matrix_html`, since the message variant always removes fallbacks; the
  // stability helper would strip them for the same reason.
  const SanitizerOptions keep_replies{.remove_reply_fallback = false, .extra_attributes = {}};
  EXPECT_EQ(sanitize_matrix_html("<mx-reply data-x=1><blockquote>q</blockquote></mx-reply>a",
                                 keep_replies),
            "<mx-reply><blockquote>q</blockquote></mx-reply>a");
  // Only as the fragment's first node; elsewhere its content stays without the element.
  EXPECT_EQ(sanitize_matrix_html("a<mx-reply>q</mx-reply>", keep_replies), "aq");
}

TEST(HtmlSanitizer, AllowsExtraAttributesOnlyWhereConfigured) {
  const std::string input =
      "<img src=\"mxc://x.org/e\" data-mx-emoticon><ol type=\"i\"><li>x</li></ol>"
      "<p type=\"x\" data-mx-emoticon>p</p>";
  // An attribute without a value reads as an empty one and is written with `=""`. Extra attributes
  // are granted per element, so the same names on the paragraph are dropped.
  EXPECT_EQ(sanitize_message_html(input),
            "<img src=\"mxc://x.org/e\" data-mx-emoticon=\"\"><ol type=\"i\"><li>x</li></ol>"
            "<p>p</p>");
  EXPECT_EQ(sanitize_matrix_html(input, SanitizerOptions{}),
            "<img src=\"mxc://x.org/e\"><ol><li>x</li></ol><p>p</p>");
  // An extra attribute still obeys the value rule its name carries.
  SanitizerOptions extra_href;
  // Granting the name admits no value by itself: the script link is still refused on a span, while
  // the https one is kept.
  extra_href.extra_attributes["span"].insert("href");
  EXPECT_EQ(
      sanitize_matrix_html("<span href=\"javascript:x\">a</span><span href=\"https://x\">b</span>",
                           extra_href),
      "<span>a</span><span href=\"https://x\">b</span>");
}

TEST(HtmlSanitizer, FlattensElementsNestedBeyondTheCap) {
  // 150 levels stay under the parse guard of 256, so the writer's cap alone decides: 100 elements
  // are written, 50 are unwrapped, and the line breaks below them vanish.
  const std::string input = repeated("<b>", 150) + "deep" + repeated("<br>", 3);
  const std::string output = sanitize_message_html(input);
  EXPECT_EQ(count_of(output, "<b>"), kMaxElementNesting);
  EXPECT_EQ(count_of(output, "</b>"), kMaxElementNesting);
  EXPECT_EQ(output, repeated("<b>", 100) + "deep" + repeated("</b>", 100));
  expect_inert_and_stable(input, output);
}

TEST(HtmlSanitizer, UnwrapsQuotesAndListsIndentedBeyondTheirCap) {
  // A hundred quotes would move the text a thousand pixels to the right: deeper ones are
  // unwrapped, their text kept, while other markup around and inside them stays.
  const std::string quotes = repeated("<blockquote>", 100) + "<b>deep</b>";
  const std::string quoted = sanitize_message_html(quotes);
  EXPECT_EQ(quoted, repeated("<blockquote>", kMaxIndentNesting) + "<b>deep</b>" +
                        repeated("</blockquote>", kMaxIndentNesting));
  expect_inert_and_stable(quotes, quoted);
  // Quotes and lists count together, whatever the mix.
  const std::string mixed = repeated("<blockquote><ul><li><ol><li>", 20) + "x";
  const std::string flattened = sanitize_message_html(mixed);
  EXPECT_EQ(count_of(flattened, "<blockquote>") + count_of(flattened, "<ul>") +
                count_of(flattened, "<ol>"),
            kMaxIndentNesting);
  EXPECT_NE(flattened.find('x'), std::string::npos);
  expect_inert_and_stable(mixed, flattened);
  // Side by side, quotes are not nested: each is kept.
  const std::string siblings = repeated("<blockquote>q</blockquote>", 30);
  // Depth has to go down again at each end tag; a running total would unwrap the eleventh sibling.
  EXPECT_EQ(sanitize_message_html(siblings), siblings);
}

TEST(HtmlSanitizer, SurvivesHundredThousandNestedElements) {
  for (const std::string_view piece : {"<div>", "<b>", "<table><td>", "<p><i>"}) {
    // Every piece yields just under or exactly 500,000 bytes, below the size limit, so nesting is
    // what gets tested. For the five-byte div that is 20,000 times 5, or 100,000 open elements.
    const std::string input = repeated(piece, 100'000 / piece.size() * 5) + "inside";
    const std::string output = sanitize_message_html(input);
    EXPECT_NE(output.find("inside"), std::string::npos) << piece;
    // The shortened input only labels a failure message; the checks read the full output.
    expect_inert_and_stable(input.substr(0, 40), output);
  }
}

TEST(HtmlSanitizer, KeepsTheStructureAroundDeepContent) {
  // 1000 levels exceed both the parse guard and the written cap. The surplus end tags must be
  // matched with their dropped start tags, or the last paragraph would end up inside a div or lose
  // its place after them.
  const std::string input = "<p>before</p>" + repeated("<div>", 1000) + "deep" +
                            repeated("</div>", 1000) + "<p>after</p>";
  const std::string output = sanitize_message_html(input);
  EXPECT_EQ(output, "<p>before</p>" + repeated("<div>", 100) + "deep" + repeated("</div>", 100) +
                        "<p>after</p>");
}

TEST(HtmlSanitizer, GivesNothingForMarkupThatWouldExplodeInTheParser) {
  // Each "<div>x</div>" makes the parser re-open every one of the 200 formatting elements.
  std::string input = "<div>";
  // The ids differ because the parser remembers at most three identical formatting elements; equal
  // tags would be re-opened three at a time instead of 200.
  for (int i = 0; i < 200; ++i)
    input += "<b id=" + std::to_string(i) + ">";
  // The first end tag closes the div while the bold elements are still open, so they stay pending
  // for every later div. 5000 divs times 200 elements make a million nodes from about 62,000 bytes
  // of text, whose budget is roughly 16 million bytes. The parse is abandoned and the answer is
  // empty.
  input += "</div>" + repeated("<div>x</div>", 5000);
  EXPECT_EQ(sanitize_message_html(input), "");
}

TEST(HtmlSanitizer, GivesNothingForTextOverTheSizeLimit) {
  EXPECT_EQ(sanitize_message_html(std::string(kMaxSanitizedHtmlBytes + 1, 'a')), "");
  // Exactly the limit is still accepted. The letter matters, since the limit applies to the answer
  // too: as many ampersands would grow fivefold when escaped and give nothing.
  EXPECT_EQ(sanitize_message_html(std::string(kMaxSanitizedHtmlBytes, 'a')).size(),
            kMaxSanitizedHtmlBytes);
}

}  // namespace
}  // namespace halvorsine::sdk::content
