#pragma once

#include <string>
#include <string_view>

#include "core/rpc/rpc_object.hpp"

namespace halvorsine::encryption {

// One verification request with its emoji flow, as the page holds it by handle. So far it
// knows the two parties; the verification module gives it the flow itself.
class VerificationFlow : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "VerificationFlow";

  VerificationFlow(std::string other_user_id, std::string own_user_id);

  std::string_view rpc_class() const override { return kRpcClass; }
  // {"isSelfVerification": …, "otherUserId": …}
  records::JsonValue props() const override;

  const std::string& other_user_id() const { return other_user_id_; }
  // Whether the other party is the own user (another of the user's devices).
  bool is_self_verification() const { return other_user_id_ == own_user_id_; }

 private:
  const std::string other_user_id_;
  const std::string own_user_id_;
};

}  // namespace halvorsine::encryption
