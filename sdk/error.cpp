/*
 * Sorts an HTTP error answer into the standard Matrix kind or the catch-all kind, and words each
 * kind of failure for people. The body is kept whole inside the error; only the message shortens
 * it, and only for answers without a usable error code.
 */
#include "sdk/error.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk {
namespace {

constexpr std::size_t kBodyExcerptLength = 200;

std::optional<MatrixErrorResponse> parse_matrix_error(unsigned status, const std::string& body) {
  const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  const auto errcode = json.find("errcode");
  // The code alone decides the kind; a missing text or retry time just leaves its field empty.
  if (errcode == json.end() || !errcode->is_string()) return std::nullopt;
  MatrixErrorResponse response;
  response.status = status;
  response.errcode = errcode->get<std::string>();
  if (const auto error = json.find("error"); error != json.end() && error->is_string()) {
    response.error = error->get<std::string>();
  }
  // A negative, fractional or textual delay is ignored.
  if (const auto retry = json.find("retry_after_ms");
      retry != json.end() && retry->is_number_unsigned()) {
    response.retry_after_ms = retry->get<std::uint64_t>();
  }
  response.body = body;
  return response;
}

// Counts bytes: a body of 250 keeps its first 200 and gains an ellipsis.
std::string excerpt(const std::string& body) {
  if (body.size() <= kBodyExcerptLength) return body;
  return body.substr(0, kBodyExcerptLength) + "…";
}

}  // namespace

Error Error::from_response(unsigned status, std::string body) {
  // The parser copies what it needs, so the body is still intact for the fallback below.
  if (auto matrix = parse_matrix_error(status, body)) return std::move(*matrix);
  return OtherErrorResponse{status, std::move(body)};
}

std::string Error::message() const {
  struct Describe {
    std::string operator()(const TransportFailure& f) const { return "request failed: " + f.description; }
    std::string operator()(const MatrixErrorResponse& r) const {
      std::string text = "the server answered " + std::to_string(r.status) + " " + r.errcode;
      if (!r.error.empty()) text += ": " + r.error;
      return text;
    }
    std::string operator()(const OtherErrorResponse& r) const {
      std::string text = "the server answered " + std::to_string(r.status);
      if (!r.body.empty()) text += ": " + excerpt(r.body);
      return text;
    }
    std::string operator()(const LocalFailure& f) const { return f.description; }
  };
  // A kind added to the variant needs its own overload here, or this does not compile.
  return std::visit(Describe{}, kind_);
}

std::ostream& operator<<(std::ostream& out, const Error& error) { return out << error.message(); }

}  // namespace halvorsine::sdk
