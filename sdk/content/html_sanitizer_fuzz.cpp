// libFuzzer target: every input is sanitised as a received message body (and with reply
// fallbacks kept) and rendered as Markdown; the answers are read back as a browser would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sdk/content/html_sanitizer.hpp"
#include "sdk/content/markdown_html.hpp"
#include "sdk/content/testing/inert_html.hpp"

namespace {

using namespace halvorsine::sdk::content;

[[noreturn]] void fail(const char* what, std::string_view input, const std::string& output) {
  // The input is a view with no terminating null, so its length is passed as the precision;
  // printing still stops early at a null byte inside it.
  std::fprintf(stderr, "%s\ninput:  %.*s\noutput: %s\n", what, static_cast<int>(input.size()),
               input.data(), output.c_str());
  // libFuzzer treats the abort as a crash and keeps the input that led to it.
  std::abort();
}

// `replies` must agree with `options`: true only where reply fallbacks are kept, since the
// inertness check is told what to accept.
void check_sanitised(std::string_view input, const SanitizerOptions& options, bool replies) {
  const std::string once = sanitize_matrix_html(input, options);
  if (const std::string fault = testing::inertness_fault(once, replies); !fault.empty()) {
    fail(fault.c_str(), input, once);
  }
  // The second pass reads the first answer, so a failure below reports that answer as its input,
  // not the fuzzer's bytes.
  const std::string twice = sanitize_matrix_html(once, options);
  if (twice != once)
    fail("sanitising again changed the answer", once, twice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // `remove_reply_fallback` stays at its default here, so the comparison below holds for replies
  // only while that default is the true that `sanitize_message_html` sets.
  static const SanitizerOptions message = [] {
    SanitizerOptions options;
    options.extra_attributes["img"].insert("data-mx-emoticon");
    options.extra_attributes["ol"].insert("type");
    return options;
  }();
  static const SanitizerOptions keep_replies{.remove_reply_fallback = false,
                                             .extra_attributes = {}};
  if (sanitize_message_html(input) != sanitize_matrix_html(input, message)) {
    fail("message options differ", input, "");
  }
  check_sanitised(input, message, false);
  check_sanitised(input, keep_replies, true);
  // Inputs without a Markdown rendering are passed over.
  if (const auto html = markdown_to_html(input)) {
    if (const std::string fault = testing::script_fault(*html); !fault.empty()) {
      fail(fault.c_str(), input, *html);
    }
  }
  return 0;
}
