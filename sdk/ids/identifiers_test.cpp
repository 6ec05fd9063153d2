/*
 * Tests the identifier parsers with a table of texts they must accept, a table of texts they must
 * reject with an exact cause, and checks of the parts a parsed value gives back. The parsers
 * return different types, so each is wrapped into one common function type; that lets a single
 * loop run a whole table. A new rule is covered by adding a row to one of the tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/ids/event_id.hpp"
#include "sdk/ids/mxc_uri.hpp"
#include "sdk/ids/room_alias.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/room_version.hpp"
#include "sdk/ids/server_name.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::ids {
namespace {

// Runs one parser and answers the cause of a rejection, or "" when the text is accepted.
using Check = std::function<std::string(std::string_view)>;

// The parser is a template argument, so each instantiation is an ordinary function that fits into
// a Check. It needs only a result that tests as true on success and has a std::string error
// otherwise.
template <auto Parse>
std::string cause_of(std::string_view text) {
  auto parsed = Parse(text);
  return parsed ? std::string() : parsed.error();
}

// The tables below are built by functions called from the tests, so these constants are
// initialised before a row copies them.
const Check kServerName = cause_of<parse_server_name>;
const Check kUserId = cause_of<parse_user_id>;
const Check kRoomId = cause_of<parse_room_id>;
const Check kEventId = cause_of<parse_event_id>;
const Check kRoomAlias = cause_of<parse_room_alias>;
const Check kMxcUri = cause_of<parse_mxc_uri>;
const Check kRoomVersion = cause_of<parse_room_version>;

// One table row. `kind` is only a label for the failure message; `check` alone decides which
// parser runs, so the two must be kept in step.
struct Case {
  const char* kind;
  Check check;
  std::string text;
  std::string cause;  // empty: accepted
};

// The '-' is what makes this hash URL-safe only: the standard alphabet has no such character.
const std::string kHash43 = "acR1l0raoZnm60CBwAVgqbZqoO-mYU81xysh1u7XcJk";
// The same 43 characters but with '/' in place of '-', so it fits the standard alphabet only. The
// pair shows which alphabets a parser takes.
const std::string kStandardHash43 = "acR1l0raoZnm60CBwAVgqbZqoO/mYU81xysh1u7XcJk";

std::vector<Case> good_cases() {
  return {
      {"server", kServerName, "matrix.org", ""},
      {"server", kServerName, "matrix.org:8888", ""},
      {"server", kServerName, "MATRIX.org", ""},
      {"server", kServerName, "1.2.3.4", ""},
      {"server", kServerName, "1.2.3.4:1234", ""},
      {"server", kServerName, "255.255.255.255:65535", ""},
      {"server", kServerName, "[1234:5678::abcd]", ""},
      {"server", kServerName, "[1234:5678::abcd]:5678", ""},
      {"server", kServerName, "[::1]", ""},
      {"server", kServerName, "[::ffff:1.2.3.4]:80", ""},
      {"server", kServerName, "localhost", ""},
      {"server", kServerName, "1.2.3", ""},  // digits and dots, but not four groups: a DNS name
      {"user", kUserId, "@alice:example.org", ""},
      {"user", kUserId, "@a.b_c=d-e/f+g:example.org:8448", ""},
      {"user", kUserId, "@Alice!~*'\"#$:example.org", ""},  // historical characters
      {"user", kUserId, "@alice:[::1]:8008", ""},
      {"user", kUserId, "@" + std::string(242, 'a') + ":example.org", ""},  // 255 bytes exactly
      {"room", kRoomId, "!abcdefg:example.org", ""},
      {"room", kRoomId, "!" + kHash43, ""},
      {"room", kRoomId, "!x:127.0.0.1:8008", ""},
      {"event", kEventId, "$h29iv0s8:example.com", ""},
      {"event", kEventId, "$" + kHash43, ""},
      {"event", kEventId, "$" + kStandardHash43, ""},
      {"alias", kRoomAlias, "#room:example.org", ""},
      {"version", kRoomVersion, "12", ""},
      {"version", kRoomVersion, "org.example.custom-2", ""},
      {"version", kRoomVersion, std::string(32, 'v'), ""},
      {"alias", kRoomAlias, "#café-ünïcode:example.org", ""},
      {"mxc", kMxcUri, "mxc://example.org/AbC_12-3", ""},
      {"mxc", kMxcUri, "mxc://[::1]:8008/abc", ""},
  };
}

// Many rows go one step past a limit: 243 letters make a user id of 256 bytes, and port 65536 and
// a version of 33 characters are one too many. "1.2.3.0004" fails for its four digits, not its
// value. A near-hash room id, with '/' or only 42 characters, falls back to the form with a server
// and so reports the missing ':'. The alias with a NUL byte passes its length, 16, because a
// string built from the bare literal would end after "#a".
std::vector<Case> bad_cases() {
  return {
      {"server", kServerName, "", "invalid server name: empty"},
      {"server", kServerName, ":8008", "invalid server name: empty host"},
      {"server", kServerName, "exa mple.org", "invalid server name: invalid host name"},
      {"server", kServerName, "example.org/", "invalid server name: invalid host name"},
      {"server", kServerName, "exam_ple.org", "invalid server name: invalid host name"},
      {"server", kServerName, "ex..org", "invalid server name: invalid host name"},
      {"server", kServerName, ".example.org", "invalid server name: invalid host name"},
      {"server", kServerName, "bücher.de", "invalid server name: invalid host name"},
      {"server", kServerName, std::string(256, 'a'), "invalid server name: invalid host name"},
      {"server", kServerName, "1.2.3.256", "invalid server name: invalid IPv4 literal"},
      {"server", kServerName, "1.2.3.0004", "invalid server name: invalid IPv4 literal"},
      {"server", kServerName, "[::1", "invalid server name: missing ']'"},
      {"server", kServerName, "[]", "invalid server name: invalid IPv6 literal"},
      {"server", kServerName, "[1:2:3]", "invalid server name: invalid IPv6 literal"},
      {"server", kServerName, "[fe80::1%eth0]", "invalid server name: invalid IPv6 literal"},
      {"server", kServerName, "[::1]8008", "invalid server name: unexpected text after the host"},
      {"server", kServerName, "example.org:", "invalid server name: invalid port"},
      {"server", kServerName, "example.org:65536", "invalid server name: invalid port"},
      {"server", kServerName, "example.org:123456", "invalid server name: invalid port"},
      {"server", kServerName, "example.org:80a", "invalid server name: invalid port"},
      {"server", kServerName, "example.org:-1", "invalid server name: invalid port"},
      {"user", kUserId, "", "missing leading '@'"},
      {"user", kUserId, "alice:example.org", "missing leading '@'"},
      {"user", kUserId, " @alice:example.org", "missing leading '@'"},
      {"user", kUserId, "@alice", "missing ':'"},
      {"user", kUserId, "@:example.org", "empty localpart"},
      {"user", kUserId, "@al ice:example.org", "invalid character in localpart"},
      {"user", kUserId, "@alicé:example.org", "invalid character in localpart"},
      {"user", kUserId, "@alice:", "invalid server name: empty"},
      {"user", kUserId, "@alice:example.org ", "invalid server name: invalid host name"},
      {"user", kUserId, "@" + std::string(243, 'a') + ":example.org", "longer than 255 bytes"},
      {"room", kRoomId, "#room:example.org", "missing leading '!'"},
      {"room", kRoomId, "!room", "missing ':'"},
      {"room", kRoomId, "!" + kStandardHash43, "missing ':'"},  // room hashes are URL-safe
      {"room", kRoomId, "!" + kHash43.substr(1), "missing ':'"},
      {"room", kRoomId, "!:example.org", "empty localpart"},
      {"room", kRoomId, "!a\tb:example.org", "invalid character in localpart"},
      {"room", kRoomId, "!room:exa$mple.org", "invalid server name: invalid host name"},
      {"event", kEventId, "h29iv0s8:example.com", "missing leading '$'"},
      {"event", kEventId, "$short", "missing ':'"},
      {"event", kEventId, "$:example.com", "empty localpart"},
      {"event", kEventId, "$abc:", "invalid server name: empty"},
      {"alias", kRoomAlias, "!room:example.org", "missing leading '#'"},
      {"version", kRoomVersion, "", "room version is empty"},
      {"version", kRoomVersion, std::string(33, 'v'), "room version is longer than 32 characters"},
      {"version", kRoomVersion, "12 beta",
       "room version has a character other than letters, digits, '.' and '-'"},
      {"alias", kRoomAlias, "#room", "missing ':'"},
      {"alias", kRoomAlias, "#:example.org", "empty localpart"},
      {"alias", kRoomAlias, "#my room:example.org", "invalid character in localpart"},
      {"alias", kRoomAlias, std::string("#a\0b:example.org", 16), "invalid character in localpart"},
      {"alias", kRoomAlias, "#room:example.org:99999", "invalid server name: invalid port"},
      {"mxc", kMxcUri, "https://example.org/abc", "missing 'mxc://'"},
      {"mxc", kMxcUri, "MXC://example.org/abc", "missing 'mxc://'"},
      {"mxc", kMxcUri, "mxc://example.org", "missing media id"},
      {"mxc", kMxcUri, "mxc://example.org/", "missing media id"},
      {"mxc", kMxcUri, "mxc://example.org/a/b", "invalid character in media id"},
      {"mxc", kMxcUri, "mxc://../x", "invalid server name: invalid host name"},
      {"mxc", kMxcUri, "mxc://example.org/..", "invalid character in media id"},
      {"mxc", kMxcUri, "mxc:///x", "invalid server name: empty"},
      {"mxc", kMxcUri, "mxc://example.org/abc?x=1", "invalid character in media id"},
      {"mxc", kMxcUri, "mxc://example.org/%41", "invalid character in media id"},
      {"mxc", kMxcUri, "mxc:///abc", "invalid server name: empty"},
      {"mxc", kMxcUri, "mxc://user@example.org/abc", "invalid server name: invalid host name"},
  };
}

// EXPECT_EQ lets the loop go on after a failure, so one run reports all failing rows, each with
// its kind and text.
TEST(Identifiers, AcceptsTheGoodTable) {
  for (const auto& c : good_cases()) {
    EXPECT_EQ(c.check(c.text), "") << c.kind << " " << c.text;
  }
}

TEST(Identifiers, RejectsTheBadTableWithItsCause) {
  for (const auto& c : bad_cases()) {
    EXPECT_EQ(c.check(c.text), c.cause) << c.kind << " " << c.text;
  }
}

// Each parse is followed by an ASSERT before its value is used, since dereferencing a failed
// result would not be valid.
TEST(Identifiers, SplitsIntoTheirParts) {
  // An IPv6 server name has colons of its own, so this fails if the split is made at any colon but
  // the first.
  const auto user = parse_user_id("@alice:[::1]:8008");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->localpart(), "alice");
  EXPECT_EQ(user->server_name(), "[::1]:8008");

  const auto server = parse_server_name("[::1]:8008");
  ASSERT_TRUE(server);
  // The host keeps its brackets, while the port comes back as a number without its colon.
  EXPECT_EQ(server->host(), "[::1]");
  EXPECT_EQ(server->port(), 8008);
  EXPECT_TRUE(server->is_ip_literal());
  const auto dns = parse_server_name("example.org");
  ASSERT_TRUE(dns);
  EXPECT_EQ(dns->host(), "example.org");
  // A missing port is reported as none; no default is filled in.
  EXPECT_EQ(dns->port(), std::nullopt);
  EXPECT_FALSE(dns->is_ip_literal());

  const auto room = parse_room_id("!abc:example.org:8448");
  ASSERT_TRUE(room);
  EXPECT_EQ(room->server_name(), "example.org:8448");
  // The hash form has no colon, so there is no server name to return, which is not an error.
  const auto hash_room = parse_room_id("!" + kHash43);
  ASSERT_TRUE(hash_room);
  EXPECT_EQ(hash_room->server_name(), std::nullopt);

  const auto event = parse_event_id("$" + kHash43);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->server_name(), std::nullopt);

  // Split at the first colon, this has the localpart "a" and the server name "b:c.org", whose port
  // "c.org" is not a number.
  const auto alias = parse_room_alias("#a:b:c.org");
  ASSERT_FALSE(alias);  // the server name is everything after the first ':'

  // The port belongs to the server name, which runs up to the slash; the full text comes back
  // unchanged.
  const auto mxc = parse_mxc_uri("mxc://example.org:8448/AbC");
  ASSERT_TRUE(mxc);
  EXPECT_EQ(mxc->server_name(), "example.org:8448");
  EXPECT_EQ(mxc->media_id(), "AbC");
  EXPECT_EQ(mxc->as_string(), "mxc://example.org:8448/AbC");
}

// The parser keeps the case as written and comparison respects it, so two spellings of one DNS
// name make two different users. Both texts are valid, hence the direct dereference.
TEST(Identifiers, ServerNamesAreCaseSensitive) {
  EXPECT_NE(*parse_user_id("@user:matrix.org"), *parse_user_id("@user:MATRIX.ORG"));
}

}  // namespace
}  // namespace halvorsine::sdk::ids
