#include "core/rpc/call_frame.hpp"

#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "core/rpc/dispatch.hpp"

namespace halvorsine::rpc {
namespace {

using records::JsonValue;

// How deep the header and the argument array may nest. Checked before either is parsed, so a
// deeply nested text is refused without building it.
constexpr int kMaxJsonDepth = 128;
// More attachments than any method takes; a frame of millions of empty ones is refused before
// they are cut out.
constexpr std::size_t kMaxAttachments = 1024;
// How much of a frame's text an error quotes.
constexpr std::size_t kMaxQuotedBytes = 64;
constexpr std::uint64_t kMaxFrameLength = std::numeric_limits<std::uint32_t>::max();

std::uint32_t read_u32_le(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void append_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Whether the JSON text nests objects and arrays deeper than `kMaxJsonDepth`. Brackets inside
// strings do not count; a text that is not JSON is left for the parser to refuse.
bool nests_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth)
        return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// At most `kMaxQuotedBytes` of a text from the frame, cut before a whole UTF-8 character and
// marked with an ellipsis when cut, so that an error never grows with its input.
std::string quoted_prefix(std::string_view text) {
  if (text.size() <= kMaxQuotedBytes)
    return std::string(text);
  std::size_t end = kMaxQuotedBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end)) + "\u2026";
}

// Parses the header text, refusing a repeated key of the header object and nesting deeper than
// the cap.
std::optional<JsonValue> parse_header_json(std::string_view text) {
  if (nests_too_deep(text))
    return std::nullopt;
  bool repeated_key = false;
  std::set<std::string> top_level_keys;
  auto callback = [&](int depth, JsonValue::parse_event_t event, JsonValue& parsed) {
    if (event == JsonValue::parse_event_t::key && depth == 1 &&
        !top_level_keys.insert(parsed.get<std::string>()).second) {
      repeated_key = true;
    }
    return true;
  };
  JsonValue header = JsonValue::parse(text, callback, /*allow_exceptions=*/false);
  if (header.is_discarded() || repeated_key)
    return std::nullopt;
  return header;
}

// Parses the argument array, refusing anything but an array and nesting deeper than the cap.
std::optional<std::vector<JsonValue>> parse_args(const std::string& text) {
  if (nests_too_deep(text))
    return std::nullopt;
  JsonValue args = JsonValue::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!args.is_array())
    return std::nullopt;
  return std::move(args.get_ref<JsonValue::array_t&>());
}

struct HeaderFields {
  std::string method;
  std::optional<Handle> self;
  std::string args;
  std::vector<std::uint64_t> blobs;
};

bool read_blob_lengths(const JsonValue& value, std::vector<std::uint64_t>& out) {
  if (!value.is_array())
    return false;
  for (const JsonValue& length : value) {
    if (!length.is_number_unsigned())
      return false;
    out.push_back(length.get<std::uint64_t>());
    if (out.size() > kMaxAttachments)
      break;  // refused by the caller; the rest is not copied
  }
  return true;
}

bool read_self(const JsonValue& value, std::optional<Handle>& out) {
  if (value.is_null())
    return true;
  if (!value.is_number_unsigned())
    return false;
  out = value.get<Handle>();
  return true;
}

std::optional<HeaderFields> read_header_fields(const JsonValue& header) {
  HeaderFields fields;
  const JsonValue *method = nullptr, *self = nullptr, *args = nullptr, *blobs = nullptr;
  if (header.is_object()) {
    const auto member = [&](const char* key) -> const JsonValue* {
      const auto found = header.find(key);
      return found == header.end() ? nullptr : &*found;
    };
    method = member("method");
    self = member("self");
    args = member("args");
    blobs = member("blobs");
  } else if (header.is_array() && header.size() == 4) {
    method = &header[0];
    self = &header[1];
    args = &header[2];
    blobs = &header[3];
  } else {
    return std::nullopt;
  }
  if (method == nullptr || !method->is_string())
    return std::nullopt;
  if (args == nullptr || !args->is_string())
    return std::nullopt;
  if (blobs == nullptr || !read_blob_lengths(*blobs, fields.blobs))
    return std::nullopt;
  if (self != nullptr && !read_self(*self, fields.self))
    return std::nullopt;
  fields.method = method->get<std::string>();
  fields.args = args->get<std::string>();
  return fields;
}

std::string unknown_method_reply(const std::string& method) {
  return encode_error_reply(RpcError::sdk("unknown method " + quoted_prefix(method)));
}

std::string too_many_attachments_reply() {
  return encode_error_reply(RpcError::sdk("malformed call: more than " +
                                          std::to_string(kMaxAttachments) + " attachments"));
}

CallAnswer error_answer(std::string text) {
  return CallAnswer{false, {}, std::move(text)};
}

}  // namespace

std::string expected_binary_body_reply() {
  return encode_error_reply(RpcError::sdk("expected a binary body"));
}

std::string malformed_call_reply() {
  return encode_error_reply(RpcError::sdk("malformed call"));
}

namespace {

// Reads a call frame. With `storage` (the frame's own bytes, which `body` views), an attachment
// that ends the frame takes the frame's storage over instead of being copied, so that a large
// file (an upload) is held once, not twice, while the call runs.
Expected<ParsedCall, std::string> parse_frame(std::span<const std::uint8_t> body,
                                              std::shared_ptr<RpcHub> hub,
                                              std::vector<std::uint8_t>* storage) {
  const auto malformed = [] { return unexpected(malformed_call_reply()); };
  if (body.size() < 4)
    return malformed();
  const std::uint64_t header_length = read_u32_le(body.data());
  if (4 + header_length > body.size())
    return malformed();
  const std::string_view header_text(reinterpret_cast<const char*>(body.data() + 4), header_length);
  const auto header = parse_header_json(header_text);
  if (!header)
    return malformed();
  auto fields = read_header_fields(*header);
  if (!fields)
    return malformed();
  if (fields->blobs.size() > kMaxAttachments)
    return unexpected(too_many_attachments_reply());
  auto args = parse_args(fields->args);
  if (!args)
    return malformed();

  ParsedCall call;
  std::uint64_t offset = 4 + header_length;
  for (const std::uint64_t length : fields->blobs) {
    if (length > body.size() || offset > body.size() - length)
      return malformed();
    if (storage != nullptr && offset + length == body.size() && length > 0) {
      storage->erase(storage->begin(), storage->begin() + static_cast<std::ptrdiff_t>(offset));
      call.request.blobs.emplace_back(std::move(*storage));
    } else {
      call.request.blobs.emplace_back(body.begin() + offset, body.begin() + offset + length);
    }
    offset += length;
  }
  call.request.self = fields->self;
  call.request.args = std::move(*args);
  call.request.epoch = hub->connection_epoch();
  call.request.hub = std::move(hub);
  call.method = std::move(fields->method);
  return call;
}

}  // namespace

Expected<ParsedCall, std::string> parse_call_frame(std::span<const std::uint8_t> body,
                                                   std::shared_ptr<RpcHub> hub) {
  return parse_frame(body, std::move(hub), nullptr);
}

Expected<std::vector<std::uint8_t>, RpcError> build_reply_frame(RpcReply reply) {
  std::uint64_t size = 8 + reply.json.size();
  bool fits = reply.json.size() <= kMaxFrameLength && reply.attachments.size() <= kMaxFrameLength;
  for (const Blob& attachment : reply.attachments) {
    fits = fits && attachment.size() <= kMaxFrameLength;
    size += 4 + attachment.size();
  }
  if (!fits)
    return unexpected(RpcError::sdk("the result is too large to send"));

  std::vector<std::uint8_t> frame;
  frame.reserve(size);
  append_u32_le(frame, static_cast<std::uint32_t>(reply.json.size()));
  frame.insert(frame.end(), reply.json.begin(), reply.json.end());
  append_u32_le(frame, static_cast<std::uint32_t>(reply.attachments.size()));
  for (Blob& attachment : reply.attachments) {
    append_u32_le(frame, static_cast<std::uint32_t>(attachment.size()));
    frame.insert(frame.end(), attachment.begin(), attachment.end());
    Blob().swap(attachment);
  }
  return frame;
}

boost::asio::awaitable<CallAnswer> answer_call_frame(std::shared_ptr<RpcHub> hub,
                                                     std::vector<std::uint8_t> body) {
  auto parsed = parse_frame(body, std::move(hub), &body);
  std::vector<std::uint8_t>().swap(body);
  if (!parsed)
    co_return error_answer(std::move(parsed.error()));
  ParsedCall call = std::move(*parsed);

  const auto dot = call.method.find('.');
  if (dot == std::string::npos)
    co_return error_answer(unknown_method_reply(call.method));
  const std::string_view method_text(call.method);
  auto outcome =
      co_await dispatch_call(call.request, method_text.substr(0, dot), method_text.substr(dot + 1));
  if (!outcome)
    co_return error_answer(unknown_method_reply(call.method));
  if (auto* error = std::get_if<RpcError>(&*outcome)) {
    co_return error_answer(encode_error_reply(*error));
  }
  auto frame = build_reply_frame(std::get<RpcReply>(std::move(*outcome)));
  if (!frame)
    co_return error_answer(encode_error_reply(frame.error()));
  co_return CallAnswer{true, std::move(*frame), {}};
}

}  // namespace halvorsine::rpc
