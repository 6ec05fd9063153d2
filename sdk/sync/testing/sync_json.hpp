/*
 * Builds Matrix sync JSON from plain functions: the event builders return single events by value,
 * and sync_response starts a body that joined_room and left_room extend in place. A caller asks
 * for a room and appends events to the arrays of the entry it gets. That entry is a reference into
 * the response, so the response must outlive its use.
 */
#pragma once

// Sync responses for tests and benchmarks, shaped as a homeserver sends them.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace halvorsine::sdk::sync::testing {

using nlohmann::json;

inline json message_event(const std::string& event_id, const std::string& sender,
                          const std::string& body, std::uint64_t ts = 1'700'000'000'000) {
  return {{"type", "m.room.message"},
          {"event_id", event_id},
          {"sender", sender},
          {"origin_server_ts", ts},
          {"content", {{"msgtype", "m.text"}, {"body", body}}}};
}

// Without an event_id the id comes from type and state_key: "m.room.name" with key "" gives
// "$state-m.room.name-". Two events of the same type and key share that id unless the caller
// passes its own.
inline json state_event(const std::string& type, const std::string& state_key, json content,
                        const std::string& event_id = "", const std::string& sender = "@a:x") {
  return {{"type", type},
          {"state_key", state_key},
          {"event_id", event_id.empty() ? "$state-" + type + "-" + state_key : event_id},
          {"sender", sender},
          {"origin_server_ts", 1'700'000'000'000},
          {"content", std::move(content)}};
}

// The user is both sender and state key, so this describes members acting on themselves.
inline json member_event(const std::string& user_id, const std::string& membership,
                         const std::string& display_name = "") {
  json content{{"membership", membership}};
  if (!display_name.empty())
    content["displayname"] = display_name;
  return state_event("m.room.member", user_id, std::move(content), "$member-" + user_id, user_id);
}

inline json stripped_event(const std::string& type, const std::string& state_key, json content,
                           const std::string& sender = "@a:x") {
  return {{"type", type}, {"state_key", state_key}, {"sender", sender}, {"content", content}};
}

inline json sync_response(const std::string& next_batch) {
  return {{"next_batch", next_batch}, {"rooms", json::object()}};
}

// The room's entry in `rooms.join` (created empty when missing).
inline json& joined_room(json& response, const std::string& room_id) {
  // operator[] adds a missing key as null, so null marks a room not asked for before; a repeated
  // call keeps the events already appended.
  auto& room = response["rooms"]["join"][room_id];
  if (room.is_null()) {
    room = {{"state", {{"events", json::array()}}},
            {"timeline", {{"events", json::array()}, {"limited", false}}},
            {"ephemeral", {{"events", json::array()}}},
            {"account_data", {{"events", json::array()}}}};
  }
  return room;
}

inline json& left_room(json& response, const std::string& room_id) {
  auto& room = response["rooms"]["leave"][room_id];
  if (room.is_null()) {
    room = {{"state", {{"events", json::array()}}},
            {"timeline", {{"events", json::array()}, {"limited", false}}}};
  }
  return room;
}

}  // namespace halvorsine::sdk::sync::testing
