#pragma once

// Bytes members of parameter records (a thumbnail's image, say) and where their bytes come
// from.
//
// On the wire a bytes value is either an attachment reference, an object whose key "$bytes"
// holds the index of a binary attachment of the call (other keys are ignored), or the bytes
// inline as an array of integers from 0 to 255. Attachments belong to the call being decoded,
// which only the RPC runtime knows; it lends them to the readers through this thread's blob
// source:
//
//   BlobSourceScope attachments([&](std::uint64_t index) { return take_blob(index); });
//   auto options = decode_attachment_options(std::move(argument));
//
// The runtime opens a scope around each synchronous decoding step of a call, with a function
// that moves attachment `index` out of the call (each attachment can be taken once) and gives
// nothing for an index that the call does not carry or that was taken already. Outside any
// scope every reference fails, as a reference to a missing attachment does.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"

namespace halvorsine::records {

using Blob = std::vector<std::uint8_t>;

// Takes attachment `index` out of the current call; nothing when there is no such attachment
// or it was taken already.
using BlobTaker = std::function<std::optional<Blob>(std::uint64_t index)>;

// Makes `take` this thread's blob source while the scope lives; the source that was there
// before comes back when it ends. Scopes nest.
class BlobSourceScope {
 public:
  explicit BlobSourceScope(BlobTaker take);
  ~BlobSourceScope();
  BlobSourceScope(const BlobSourceScope&) = delete;
  BlobSourceScope& operator=(const BlobSourceScope&) = delete;

 private:
  BlobTaker take_;
  const BlobTaker* previous_;
};

// Reads a bytes value. An attachment reference is taken from this thread's blob source and
// fails with "missing blob <index>" when the source has no such attachment, or when there is
// no source; any other value than the two forms fails with
// "data did not match any variant of untagged enum Wire".
ReadResult<Blob> read_bytes_member(JsonValue& value);

}  // namespace halvorsine::records
