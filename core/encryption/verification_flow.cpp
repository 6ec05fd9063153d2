/*
 * Holds what identifies one verification request, fixed at construction, and reports to the page
 * the other party and whether that party is the own user.
 */
#include "core/encryption/verification_flow.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::encryption {

VerificationFlow::VerificationFlow(std::string other_user_id, std::string own_user_id,
                                   std::shared_ptr<sdk::crypto::Encryption> encryption,
                                   std::string flow_id)
    : other_user_id_(std::move(other_user_id)),
      own_user_id_(std::move(own_user_id)),
      encryption_(std::move(encryption)),
      flow_id_(std::move(flow_id)) {}

// The flow id and the encryption stay out of what the page gets.
records::JsonValue VerificationFlow::props() const {
  records::JsonValue props = records::JsonValue::object();
  props["otherUserId"] = other_user_id_;
  props["isSelfVerification"] = is_self_verification();
  return props;
}

}  // namespace halvorsine::encryption
