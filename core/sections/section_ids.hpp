#pragma once

// The identifiers of the custom room-list sections, shared with the other Matrix client that
// keeps its sections in the same account data: sections show in both only while these match.

#include <string_view>

namespace halvorsine::sections {

// The global account-data event that holds the sections, among the other client's settings.
inline constexpr std::string_view kSectionSettingsType = "im.vector.web.settings";
// The built-in sections: direct chats, and the general room list.
inline constexpr std::string_view kDirectMessagesSectionId = "dms";
inline constexpr std::string_view kChatsSectionId = "chats";
// The start of every custom section id (and room tag); a version-4 UUID follows.
inline constexpr std::string_view kCustomSectionPrefix = "custom_section.";

// The two keys of the settings content that hold the sections; every other key is left alone.
inline constexpr std::string_view kSectionOrderKey = "RoomList.OrderedCustomSections";
inline constexpr std::string_view kSectionDataKey = "RoomList.CustomSectionData";

// What a section without a space reads as.
inline constexpr std::string_view kHomeSpace = "home-space";

}  // namespace halvorsine::sections
