/*
 * Checks the binary call format from both ends: which frames are refused and with what exact text,
 * which unusual ones are still read, and how replies are laid out byte by byte. Refusal and header
 * tests send whole frames through `CoreTestDriver`, while the attachment and reply tests call the
 * parser and builder directly. Limits are tested on both sides, so changing a cap in the frame
 * reader means changing the numbers here.
 */
#include "core/rpc/call_frame.hpp"

#include <gtest/gtest.h>

#include "core/rpc/result_encoding.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace halvorsine::rpc {
namespace {

using testing::Bytes;
using testing::CoreTestDriver;
using testing::make_call_frame;
using testing::make_raw_frame;

const std::string kMalformed = R"({"code":"sdk","message":"malformed call"})";

// Adds exactly `depth` levels: `nested_args(2)` is `[[]]`.
std::string nested_args(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Lists `count` empty attachments: `zeros(3)` is `[0,0,0]`.
std::string zeros(std::size_t count) {
  std::string list = "[";
  for (std::size_t i = 0; i < count; ++i)
    list += i == 0 ? "0" : ",0";
  return list + "]";
}

TEST(CallFrame, RefusesMalformedFrames) {
  // The quotes make this a string inside the header, where brackets do not count towards nesting.
  // The header therefore passes its own depth check, and the refusal comes from the separate check
  // of the argument text, 130 being over the cap of 128.
  const std::string args_too_deep = "\"" + nested_args(130) + "\"";
  const std::string too_many =
      R"({"code":"sdk","message":"malformed call: more than 1024 attachments"})";
  struct Case {
    const char* name;
    Bytes frame;
    // Entries that give no answer expect the malformed-call text; only the two with too many
    // attachments override it.
    std::string answer = kMalformed;
  };
  // Some entries sit right at a limit. The header object is itself one level, so 128 nested arrays
  // inside it make 129. In the overflow entry the second length is the largest 64-bit value, which
  // would wrap if added to the offset; the reader compares it with the body size first. A blob of
  // 4 with 3 bytes left fails the check against the remaining space.
  const std::vector<Case> cases = {
      {"empty body", {}},
      {"three bytes", {1, 0, 0}},
      {"header length past the end", Bytes{0xFF, 0, 0, 0, '{', '}'}},
      {"header length 0", Bytes{0, 0, 0, 0}},
      {"not JSON", make_raw_frame("{method")},
      {"trailing text after the header",
       make_raw_frame(R"({"method":"A.b","args":"[]","blobs":[]} x)")},
      {"missing blobs", make_raw_frame(R"({"method":"A.b","args":"[]"})")},
      {"missing args", make_raw_frame(R"({"method":"A.b","blobs":[]})")},
      {"missing method", make_raw_frame(R"({"args":"[]","blobs":[]})")},
      {"method not a string", make_raw_frame(R"({"method":5,"args":"[]","blobs":[]})")},
      {"self negative", make_raw_frame(R"({"method":"A.b","self":-1,"args":"[]","blobs":[]})")},
      {"self a float", make_raw_frame(R"({"method":"A.b","self":1.0,"args":"[]","blobs":[]})")},
      {"repeated key", make_raw_frame(R"({"method":"A.b","method":"A.c","args":"[]","blobs":[]})")},
      {"args an object", make_raw_frame(R"({"method":"A.b","args":"{}","blobs":[]})")},
      {"args a bare value", make_raw_frame(R"({"method":"A.b","args":"5","blobs":[]})")},
      {"args an array, not text", make_raw_frame(R"({"method":"A.b","args":[],"blobs":[]})")},
      {"args not JSON", make_raw_frame(R"({"method":"A.b","args":"[1,","blobs":[]})")},
      {"args nested too deep",
       make_raw_frame(R"({"method":"A.b","args":)" + args_too_deep + R"(,"blobs":[]})")},
      {"header nested too deep",
       make_raw_frame(R"({"method":"A.b","args":"[]","blobs":[],"x":)" + nested_args(128) + "}")},
      {"a million nested objects in the header",
       make_raw_frame(std::string(1'000'000, '{') + std::string(1'000'000, '}'))},
      {"blob past the end",
       make_raw_frame(R"({"method":"A.b","args":"[]","blobs":[4]})", {1, 2, 3})},
      {"blob length overflows",
       make_raw_frame(R"({"method":"A.b","args":"[]","blobs":[1,18446744073709551615]})",
                      {1, 2, 3})},
      {"more attachments than the cap",
       make_raw_frame(R"({"method":"A.b","args":"[]","blobs":)" + zeros(1025) + "}"), too_many},
      {"a million empty attachments",
       make_raw_frame(R"({"method":"A.b","args":"[]","blobs":)" + zeros(1'000'000) + "}"),
       too_many},
      {"array header of three", make_raw_frame(R"(["A.b",null,"[]"])")},
      {"invalid UTF-8", make_raw_frame("{\"method\":\"A.\xff\",\"args\":\"[]\",\"blobs\":[]}")},
  };
  CoreTestDriver driver;
  for (const auto& c : cases) {
    const auto answer = driver.call_frame(c.frame);
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_EQ(answer.json, c.answer) << c.name;
  }
}

TEST(CallFrame, ReadsTheHeaderForms) {
  CoreTestDriver driver;
  // A header without self, with an extra key, in array form, with trailing bytes, nested up to
  // the cap (the header object is the first level), with arguments nested up to the cap, with
  // as many attachments as the cap, with brackets inside its texts: all read.
  const std::vector<std::string> headers = {
      R"({"method":"Nope.x","args":"[]","blobs":[],"extra":{"a":1}})",
      R"(["Nope.x",null,"[]",[]])",
      R"({"blobs":[3,0],"args":" [ 1 ] ","method":"Nope.x","self":7})",
      R"({"method":"Nope.x","args":"[]","blobs":[],"x":)" + nested_args(127) + "}",
      R"({"method":"Nope.x","args":")" + nested_args(128) + R"(","blobs":[]})",
      R"({"method":"Nope.x","args":"[]","blobs":)" + zeros(1024) + "}",
      R"({"method":"Nope.x","args":"[\")" + std::string(300, '[') +
          R"(\"]","blobs":[],"y":"{{\"{{"})"};
  // An unknown-method answer proves the frame was read, because the method is looked up only after
  // parsing succeeds. The deepest header is 1 level for the object plus 127 arrays, exactly 128,
  // whereas the argument text is counted on its own and may use all 128.
  for (const auto& header : headers) {
    // The same five bytes follow each header. The one with lengths 3 and 0 leaves two of them
    // unclaimed and the others leave all five, which must not be an error.
    const auto answer = driver.call_frame(make_raw_frame(header, {1, 2, 3, 4, 5}));
    EXPECT_EQ(answer.json, R"({"code":"sdk","message":"unknown method Nope.x"})") << header;
  }
}

TEST(CallFrame, QuotesOnlyAShortPrefixOfAnUnknownMethod) {
  CoreTestDriver driver;
  const auto unknown = [&](const std::string& method) {
    return driver.call_frame(make_call_frame(method, std::nullopt, "[]")).json;
  };
  // Cut at 64 bytes or just before, never inside a character, and marked as cut.
  std::string accents;
  for (int i = 0; i < 100; ++i)
    accents += "\xC3\xA9";  // é
  // `Nope.` takes 5 bytes and each accent 2, so a cut at 64 would split the 30th accent. The cut
  // moves back to 63, leaving 58 bytes or 29 whole accents before the ellipsis.
  EXPECT_EQ(unknown("Nope." + accents), R"({"code":"sdk","message":"unknown method Nope.)" +
                                            accents.substr(0, 58) + "\xE2\x80\xA6\"}");
  const std::string exact = "Nope." + std::string(59, 'x');  // 64 bytes: quoted whole
  EXPECT_EQ(unknown(exact), R"({"code":"sdk","message":"unknown method )" + exact + "\"}");
  // An 8 MB name gives an answer of a few dozen bytes.
  EXPECT_LT(unknown("Nope." + std::string(8 << 20, '{')).size(), 128u);
}

TEST(CallFrame, CutsAttachmentsInOrder) {
  // The parser reads the connection epoch from the hub, so a real one is needed even though no
  // method is run.
  auto hub = new_rpc_hub(nullptr, {});
  const auto parsed = parse_call_frame(
      make_raw_frame(R"({"method":"A.b","args":"[]","blobs":[3,0,2]})", {1, 2, 3, 4, 5, 6, 7}),
      hub);
  ASSERT_TRUE(parsed.has_value());
  // The lengths 3, 0 and 2 claim five of the seven bytes: the empty attachment keeps its place in
  // the list, and the bytes 6 and 7 are ignored.
  EXPECT_EQ(parsed->request.blobs, (std::vector<Blob>{{1, 2, 3}, {}, {4, 5}}));
  EXPECT_FALSE(parsed->request.self.has_value());
}

TEST(CallFrame, BuildsReplyFramesOfExactSize) {
  const auto empty = build_reply_frame(RpcReply{"null", {}});
  ASSERT_TRUE(empty.has_value());
  // The text length 4, the four characters of `null`, then an attachment count of 0: 12 bytes.
  EXPECT_EQ(*empty, (Bytes{4, 0, 0, 0, 'n', 'u', 'l', 'l', 0, 0, 0, 0}));
  const auto with_bytes = build_reply_frame(RpcReply{R"({"$bytes":0})", {{9, 8}, {}}});
  ASSERT_TRUE(with_bytes.has_value());
  const auto read = testing::read_reply_frame(*with_bytes);
  EXPECT_EQ(read.json, R"({"$bytes":0})");
  EXPECT_EQ(read.attachments, (std::vector<Bytes>{{9, 8}, {}}));
  // The fixed 8 bytes are the text length and the attachment count. Then come 12 characters of
  // JSON, a 4-byte length with 2 bytes of data, and a lone 4-byte length for the empty attachment,
  // 30 in all.
  EXPECT_EQ(with_bytes->size(), 8 + 12 + 4 + 2 + 4);
}

TEST(CallFrame, FixedAnswers) {
  EXPECT_EQ(expected_binary_body_reply(), R"({"code":"sdk","message":"expected a binary body"})");
  // The sizes pin the text to the byte, so an added space or line break would fail here.
  EXPECT_EQ(expected_binary_body_reply().size(), 49u);
  EXPECT_EQ(malformed_call_reply().size(), 41u);
}

}  // namespace
}  // namespace halvorsine::rpc
