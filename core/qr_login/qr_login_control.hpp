#pragma once

#include <string_view>

#include "core/rpc/rpc_object.hpp"

namespace halvorsine::qr_login {

// The control of one QR sign-in or QR grant, as the page holds it by handle and passes it to
// `loginWithQr` and `grantLoginWithQr`. It has no properties; the QR sign-in module gives it
// its state.
class QrLoginControl : public rpc::RpcObject {
 public:
  static constexpr std::string_view kRpcClass = "QrLoginControl";

  std::string_view rpc_class() const override { return kRpcClass; }
};

}  // namespace halvorsine::qr_login
