#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/records/json_writer.hpp"
#include "core/records/shared_json.hpp"

namespace halvorsine::records {

// One attachment of a message: image, video, audio, file or sticker.
struct MediaInfo {
  // Where the media lies (its content URI or the encrypted file's details), in the form the
  // media download takes back.
  SharedJson source{};
  std::optional<SharedJson> thumbnail_source{};
  std::string filename{};
  std::optional<std::string> caption{};
  std::optional<std::string> mimetype{};
  std::optional<std::uint64_t> size{};
  std::optional<std::uint64_t> width{};
  std::optional<std::uint64_t> height{};
  std::optional<std::uint64_t> duration_ms{};
  bool spoiler = false;
  std::optional<std::string> spoiler_reason{};
  bool voice = false;
  // The samples of a voice message's waveform.
  std::optional<std::vector<std::uint16_t>> waveform{};
  std::optional<std::string> blurhash{};
  bool is_animated = false;
  std::optional<std::string> caption_html{};
};

struct PollAnswerView {
  std::string id{};
  std::string text{};
  std::uint64_t votes = 0;
};

struct PollView {
  std::string question{};
  // Results are hidden until the poll ends.
  bool undisclosed = false;
  std::uint64_t max_selections = 0;
  std::vector<PollAnswerView> answers{};
  // The ids of the answers the signed-in user chose.
  std::vector<std::string> my_votes{};
  std::uint64_t total_votes = 0;
  bool ended = false;
};

// What a timeline event says.
struct EntryContent {
  struct Text {
    static constexpr std::string_view kTag = "text";
    // First variant: no member initializers, so that the union keeps its default constructor.
    std::string body;
    std::optional<std::string> html;
  };
  struct Notice {
    static constexpr std::string_view kTag = "notice";
    std::string body{};
    std::optional<std::string> html{};
  };
  struct Emote {
    static constexpr std::string_view kTag = "emote";
    std::string body{};
    std::optional<std::string> html{};
  };
  struct Image {
    static constexpr std::string_view kTag = "image";
    MediaInfo media{};
  };
  struct Video {
    static constexpr std::string_view kTag = "video";
    MediaInfo media{};
  };
  struct Audio {
    static constexpr std::string_view kTag = "audio";
    MediaInfo media{};
  };
  struct File {
    static constexpr std::string_view kTag = "file";
    MediaInfo media{};
  };
  struct Sticker {
    static constexpr std::string_view kTag = "sticker";
    std::string body{};
    MediaInfo media{};
  };
  struct Poll {
    static constexpr std::string_view kTag = "poll";
    PollView poll{};
  };
  struct Location {
    static constexpr std::string_view kTag = "location";
    std::string body{};
    std::string geo_uri{};
    std::optional<std::string> description{};
  };
  struct VerificationRequest {
    static constexpr std::string_view kTag = "verificationRequest";
    // The user the request is addressed to.
    std::string to{};
  };
  struct Redacted {
    static constexpr std::string_view kTag = "redacted";
    // The user who redacted the event, when known.
    std::optional<std::string> by{};
  };
  struct UnableToDecrypt {
    static constexpr std::string_view kTag = "unableToDecrypt";
    std::string reason{};
  };
  struct Membership {
    static constexpr std::string_view kTag = "membership";
    std::string user_id{};
    std::optional<std::string> display_name{};
    std::optional<std::string> change{};
    std::optional<std::string> reason{};
  };
  struct ProfileChange {
    static constexpr std::string_view kTag = "profileChange";
    std::string user_id{};
  };
  // A state event's type, state key, content and previous content as they stand in the event.
  struct State {
    static constexpr std::string_view kTag = "state";
    std::string event_type{};
    std::string state_key{};
    SharedJson content{};
    std::optional<SharedJson> prev_content{};
  };
  // Any event the timeline shows but does not describe.
  struct Other {
    static constexpr std::string_view kTag = "other";
  };

  std::variant<Text, Notice, Emote, Image, Video, Audio, File, Sticker, Poll, Location,
               VerificationRequest, Redacted, UnableToDecrypt, Membership, ProfileChange, State,
               Other>
      value;
};

void write_json(JsonWriter& writer, const MediaInfo& media);
void write_json(JsonWriter& writer, const PollAnswerView& answer);
void write_json(JsonWriter& writer, const PollView& poll);
void write_json(JsonWriter& writer, const EntryContent& content);

}  // namespace halvorsine::records
