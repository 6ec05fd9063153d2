#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>

namespace halvorsine::sdk {

// The request never got an answer: no connection, time-out, TLS failure, broken stream.
struct TransportFailure {
  std::string description;
};

// The homeserver answered with the standard Matrix error body.
struct MatrixErrorResponse {
  unsigned status = 0;
  std::string errcode;  // as the server sent it, e.g. "M_FORBIDDEN" or a vendor's own code
  std::string error;    // the human-readable text; may be empty
  std::optional<std::uint64_t> retry_after_ms;
  std::string body;  // the whole JSON body, for readers of further fields (UIA flows)
};

// The homeserver answered with an error status and a body that is not the standard one
// (plain text, HTML, JSON without an error code, nothing).
struct OtherErrorResponse {
  unsigned status = 0;
  std::string body;
};

// A failure inside the Matrix layer itself (store, bad input, unexpected state).
struct LocalFailure {
  std::string description;
};

// Every failure that the Matrix layer reports.
class Error {
 public:
  using Kind = std::variant<TransportFailure, MatrixErrorResponse, OtherErrorResponse, LocalFailure>;

  // Implicit from each kind of failure.
  template <class K>
    requires std::is_constructible_v<Kind, K&&>
  Error(K&& kind) : kind_(std::forward<K>(kind)) {}  // NOLINT

  static Error transport(std::string description) { return TransportFailure{std::move(description)}; }
  static Error local(std::string description) { return LocalFailure{std::move(description)}; }

  // Classifies an error response by its status and body text.
  static Error from_response(unsigned status, std::string body);

  const Kind& kind() const { return kind_; }

  // The standard Matrix error body, if the server sent one.
  const MatrixErrorResponse* matrix_error() const { return std::get_if<MatrixErrorResponse>(&kind_); }

  // A description of the failure for people (never holds a token or a request body).
  std::string message() const;

 private:
  Kind kind_;
};

std::ostream& operator<<(std::ostream& out, const Error& error);

}  // namespace halvorsine::sdk
