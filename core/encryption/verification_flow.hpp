#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "core/rpc/rpc_object.hpp"

namespace halvorsine::sdk::crypto {
class Encryption;
}

namespace halvorsine::encryption {

// One verification request with its emoji flow, as the page holds it by handle. The request
// itself lives in the account's encryption, named by the other party and its flow id.
class VerificationFlow : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "VerificationFlow";

  // A flow without `encryption` knows only its two parties; every action on it fails.
  VerificationFlow(std::string other_user_id, std::string own_user_id,
                   std::shared_ptr<sdk::crypto::Encryption> encryption = nullptr,
                   std::string flow_id = {});

  std::string_view rpc_class() const override { return kRpcClass; }
  // {"isSelfVerification": …, "otherUserId": …}
  records::JsonValue props() const override;

  const std::string& other_user_id() const { return other_user_id_; }
  // Whether the other party is the own user (another of the user's devices).
  bool is_self_verification() const { return other_user_id_ == own_user_id_; }

  const std::shared_ptr<sdk::crypto::Encryption>& encryption() const { return encryption_; }
  const std::string& flow_id() const { return flow_id_; }

  // Whether a watch has seen an emoji flow on this request: the flow's actions then still
  // reach it after the request has moved on.
  bool emoji_flow_recorded() const { return emoji_flow_recorded_.load(); }
  void record_emoji_flow() { emoji_flow_recorded_.store(true); }

 private:
  const std::string other_user_id_;
  const std::string own_user_id_;
  const std::shared_ptr<sdk::crypto::Encryption> encryption_;
  const std::string flow_id_;
  std::atomic<bool> emoji_flow_recorded_{false};
};

}  // namespace halvorsine::encryption
