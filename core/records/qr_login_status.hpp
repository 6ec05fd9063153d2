#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One progress step of signing in, or granting a sign-in, by QR code.
struct QrLoginStatus {
  struct Starting {
    static constexpr std::string_view kTag = "starting";
  };
  // The QR code to show, its bytes in standard base64.
  struct ShowQr {
    static constexpr std::string_view kTag = "showQr";
    std::string data{};
  };
  // The user must type the check code shown on the other device.
  struct EnterCheckCode {
    static constexpr std::string_view kTag = "enterCheckCode";
  };
  struct ShowCheckCode {
    static constexpr std::string_view kTag = "showCheckCode";
    std::uint8_t code = 0;
  };
  struct WaitingForApproval {
    static constexpr std::string_view kTag = "waitingForApproval";
    std::optional<std::string> user_code{};
  };
  struct ApproveInBrowser {
    static constexpr std::string_view kTag = "approveInBrowser";
    std::string url{};
  };
  struct SyncingSecrets {
    static constexpr std::string_view kTag = "syncingSecrets";
  };
  struct Done {
    static constexpr std::string_view kTag = "done";
  };

  std::variant<Starting, ShowQr, EnterCheckCode, ShowCheckCode, WaitingForApproval,
               ApproveInBrowser, SyncingSecrets, Done>
      value;
};

void write_json(JsonWriter& writer, const QrLoginStatus& status);

}  // namespace halvorsine::records
