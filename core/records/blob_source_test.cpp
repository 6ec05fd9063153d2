// Bytes members: inline bytes, and attachment references taken from the call's attachments.

#include "core/records/blob_source.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/records/attachment_options.hpp"
#include "core/records/reader_test_support.hpp"

namespace halvorsine::records {
namespace {

using testing::json;

// The parsed value needs a name because read_bytes_member takes a non-const reference.
ReadResult<Blob> read_bytes(std::string_view text) {
  auto value = json(text);
  return read_bytes_member(value);
}

// The attachments of one call; each can be taken once.
struct FakeAttachments {
  std::vector<std::optional<Blob>> slots;

  // The function captures this, so the FakeAttachments must outlive the scope that holds it.
  BlobTaker taker() {
    return [this](std::uint64_t index) -> std::optional<Blob> {
      if (index >= slots.size() || !slots[index])
        return std::nullopt;
      auto taken = std::move(slots[index]);
      // A moved-from optional still counts as filled, so without this reset a second take would
      // return a blob instead of nothing.
      slots[index].reset();
      return taken;
    };
  }
};

TEST(BytesMember, InlineBytes) {
  // 255 is the largest element allowed, and an empty array is a valid, empty blob.
  EXPECT_EQ(*read_bytes("[1,2,255]"), (Blob{1, 2, 255}));
  EXPECT_EQ(*read_bytes("[]"), Blob{});
}

// An object whose "$bytes" is -1, "0" or 1.0 does not count as a reference, so it gets this error
// and not "missing blob".
TEST(BytesMember, ValuesOfNeitherFormFail) {
  for (const char* input : {"[256]", "[-1]", "[1.5]", R"(["a"])", "null", "{}", R"({"$bytes":-1})",
                            R"({"$bytes":"0"})", R"({"$bytes":1.0})", "7", R"("AQID")"}) {
    SCOPED_TRACE(input);
    EXPECT_EQ(read_bytes(input).error(), "data did not match any variant of untagged enum Wire");
  }
}

TEST(BytesMember, ReferencesFailOutsideACall) {
  EXPECT_EQ(read_bytes(R"({"$bytes":0})").error(), "missing blob 0");
}

// Index 1 works once and then fails, index 3 lies past the two slots and fails the same way, and
// index 0 is unaffected by either.
TEST(BytesMember, ReferencesTakeEachAttachmentOnce) {
  FakeAttachments attachments{{Blob{7, 8}, Blob{9}}};
  BlobSourceScope scope(attachments.taker());
  EXPECT_EQ(*read_bytes(R"({"$bytes":1,"other":true})"), Blob{9});
  EXPECT_EQ(read_bytes(R"({"$bytes":1})").error(), "missing blob 1");
  EXPECT_EQ(read_bytes(R"({"$bytes":3})").error(), "missing blob 3");
  EXPECT_EQ(*read_bytes(R"({"$bytes":0})"), (Blob{7, 8}));
}

// Both sources use index 0, so the byte tells which one answered: 2 inside the inner scope, 1
// after it. The inner read leaves the outer attachment untaken.
TEST(BytesMember, ScopesNestAndRestoreTheOuterSource) {
  FakeAttachments outer{{Blob{1}}};
  BlobSourceScope outer_scope(outer.taker());
  {
    FakeAttachments inner{{Blob{2}}};
    BlobSourceScope inner_scope(inner.taker());
    EXPECT_EQ(*read_bytes(R"({"$bytes":0})"), Blob{2});
  }
  EXPECT_EQ(*read_bytes(R"({"$bytes":0})"), Blob{1});
}

TEST(BytesMember, ThumbnailOfAttachmentOptionsTakesItsAttachment) {
  FakeAttachments attachments{{Blob{1, 2, 3}, Blob{4}}};
  BlobSourceScope scope(attachments.taker());
  // Attachment 0 went to the file bytes, read before the options.
  attachments.slots[0].reset();
  auto taken = decode_attachment_options(
      json(R"({"thumbnail":{"data":{"$bytes":1},"mimetype":"image/png","width":2,"height":2}})"));
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(taken->thumbnail->data, Blob{4});
  // The error comes through the two enclosing records as the bare text, with no member path added.
  auto again = decode_attachment_options(
      json(R"({"thumbnail":{"data":{"$bytes":0},"mimetype":"image/png","width":2,"height":2}})"));
  EXPECT_EQ(again.error(), "missing blob 0");
}

}  // namespace
}  // namespace halvorsine::records
