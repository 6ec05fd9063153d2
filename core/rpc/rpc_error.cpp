/*
 * Turns a `CoreError` into its wire form and writes that as JSON for the page or as text for a
 * stream.
 */
#include "core/rpc/rpc_error.hpp"

#include "core/records/json_writer.hpp"

namespace halvorsine::rpc {

RpcError rpc_error_from_core(CoreError error) {
  RpcError wire{std::string(error.code_name()), error.display_text(), std::nullopt};
  // Other codes leave `errcode` empty, which later decides whether the key is written.
  if (error.code() == CoreError::Code::matrix) wire.errcode = error.errcode();
  return wire;
}

void serialize_rpc_error(const RpcError& error, records::JsonWriter& writer) {
  writer.begin_object();
  writer.key("code");
  writer.string(error.code);
  writer.key("message");
  writer.string(error.message);
  // Without an errcode the key is left out altogether, not written as null.
  if (error.errcode) {
    writer.key("errcode");
    writer.string(*error.errcode);
  }
  writer.end_object();
}

std::string encode_error_reply(const RpcError& error) {
  std::string text;
  // Only a starting capacity: longer messages still fit, at the cost of a reallocation.
  text.reserve(128);
  records::JsonWriter writer(text);
  serialize_rpc_error(error, writer);
  return text;
}

std::ostream& operator<<(std::ostream& out, const RpcError& error) {
  out << "RpcError { code: " << error.code << ", message: " << error.message << ", errcode: ";
  if (error.errcode) {
    out << *error.errcode;
  } else {
    out << "none";
  }
  return out << " }";
}

}  // namespace halvorsine::rpc
