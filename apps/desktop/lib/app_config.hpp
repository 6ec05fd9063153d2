#pragma once

#include <string_view>

namespace halvorsine::desktop {

// The application configuration, fixed at build time.
inline constexpr std::string_view kProductName = "Halvorsine";
inline constexpr std::string_view kAppVersion = "26.12.1";
// Also the name of the per-user data directory and the deep-link URL scheme.
inline constexpr std::string_view kAppIdentifier = "org.halvorsine.desktop";

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr int kMainWindowWidth = 1280;
inline constexpr int kMainWindowHeight = 820;
inline constexpr int kMainWindowMinWidth = 800;
inline constexpr int kMainWindowMinHeight = 600;

// The page is served from the embedded assets on this one origin.
inline constexpr std::string_view kPageScheme = "halvorsine";
inline constexpr std::string_view kPageOrigin = "halvorsine://app";
inline constexpr std::string_view kPageEntry = "index.html";
// Commands are POSTs below this path of the page's origin.
inline constexpr std::string_view kCommandPathPrefix = "/__ipc/";
// Every command request carries this header. A cross-origin request without CORS cannot set
// it, and one with CORS carries its own Origin header, so the two together identify the page.
inline constexpr std::string_view kCommandMarkerHeader = "X-Halvorsine-Ipc";

}  // namespace halvorsine::desktop
