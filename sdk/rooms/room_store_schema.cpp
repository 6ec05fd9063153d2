/*
 * Holds the SQL steps that bring the "rooms" tables from nothing to their present layout.
 * RoomStore::open passes them to apply_migrations before it reads any room. Step 1 makes tables
 * with readable columns, step 2 replaces them with tables keyed by hashes, and step 3 adds the
 * counts. Step 2 drops the tables of step 1 by name, so the earlier step has to stay even though
 * its layout is no longer used.
 */
#include "sdk/rooms/room_store_schema.hpp"

namespace halvorsine::sdk::rooms {

// Answers a reference to a function-local static, built once on the first call, also when several
// threads arrive together. It lives until the program ends, so the caller can keep a pointer or a
// span to it.
const store::ModuleMigrations& room_store_migrations() {
  // A change to the tables belongs in a new step with the next number, since a store already at
  // version 3 does not run step 3 again. Step 2 deletes from `kv`, which none of these steps
  // creates, so that table must exist beforehand. Rows keyed by hashes lie in hash order, so the
  // primary key cannot give an order by state key, while timeline rows keep their position in
  // clear and can be scanned in order within a room. The partial unique index allows an event once
  // per room and leaves out gaps, which have no event hash.
  static const store::ModuleMigrations migrations{
      "rooms",
      {
          {1,
           "CREATE TABLE rooms (room_id TEXT PRIMARY KEY NOT NULL, membership TEXT NOT NULL, "
           "joined_member_count INTEGER, invited_member_count INTEGER, "
           "notification_count INTEGER NOT NULL DEFAULT 0, "
           "highlight_count INTEGER NOT NULL DEFAULT 0, latest_event_ts INTEGER, "
           "details BLOB) WITHOUT ROWID;"
           "CREATE TABLE room_state (room_id TEXT NOT NULL, event_type TEXT NOT NULL, "
           "state_key TEXT NOT NULL, event BLOB NOT NULL, "
           "PRIMARY KEY (room_id, event_type, state_key)) WITHOUT ROWID;"
           "CREATE TABLE stripped_state (room_id TEXT NOT NULL, event_type TEXT NOT NULL, "
           "state_key TEXT NOT NULL, event BLOB NOT NULL, "
           "PRIMARY KEY (room_id, event_type, state_key)) WITHOUT ROWID;"
           "CREATE TABLE account_data (event_type TEXT PRIMARY KEY NOT NULL, "
           "event BLOB NOT NULL) WITHOUT ROWID;"
           "CREATE TABLE room_account_data (room_id TEXT NOT NULL, event_type TEXT NOT NULL, "
           "event BLOB NOT NULL, PRIMARY KEY (room_id, event_type)) WITHOUT ROWID;"
           "CREATE TABLE receipts (room_id TEXT NOT NULL, receipt_type TEXT NOT NULL, "
           "thread_id TEXT NOT NULL, user_id TEXT NOT NULL, event_id TEXT NOT NULL, ts INTEGER, "
           "PRIMARY KEY (room_id, receipt_type, thread_id, user_id)) WITHOUT ROWID;"
           "CREATE TABLE room_timeline (room_id TEXT NOT NULL, position INTEGER NOT NULL, "
           "kind INTEGER NOT NULL, event_id TEXT, payload BLOB NOT NULL, "
           "PRIMARY KEY (room_id, position)) WITHOUT ROWID;"
           "CREATE UNIQUE INDEX room_timeline_event ON room_timeline (room_id, event_id) "
           "WHERE event_id IS NOT NULL;"},
          // Identifiers in clear become row keys and sealed fields. The room tables are a cache
          // of what the server holds: they start empty, and forgetting where sync stopped makes
          // the next sync an initial one that fills them again.
          {2,
           "DROP INDEX room_timeline_event;"
           "DROP TABLE rooms; DROP TABLE room_state; DROP TABLE stripped_state;"
           "DROP TABLE account_data; DROP TABLE room_account_data; DROP TABLE receipts;"
           "DROP TABLE room_timeline;"
           "DELETE FROM kv WHERE namespace = 'sync';"
           "CREATE TABLE rooms (room_hash BLOB PRIMARY KEY NOT NULL, record BLOB NOT NULL) "
           "WITHOUT ROWID;"
           "CREATE TABLE room_state (room_hash BLOB NOT NULL, type_hash BLOB NOT NULL, "
           "state_key_hash BLOB NOT NULL, event BLOB NOT NULL, "
           "PRIMARY KEY (room_hash, type_hash, state_key_hash)) WITHOUT ROWID;"
           "CREATE TABLE stripped_state (room_hash BLOB NOT NULL, type_hash BLOB NOT NULL, "
           "state_key_hash BLOB NOT NULL, event BLOB NOT NULL, "
           "PRIMARY KEY (room_hash, type_hash, state_key_hash)) WITHOUT ROWID;"
           "CREATE TABLE account_data (type_hash BLOB PRIMARY KEY NOT NULL, "
           "event BLOB NOT NULL) WITHOUT ROWID;"
           "CREATE TABLE room_account_data (room_hash BLOB NOT NULL, type_hash BLOB NOT NULL, "
           "event BLOB NOT NULL, PRIMARY KEY (room_hash, type_hash)) WITHOUT ROWID;"
           "CREATE TABLE receipts (room_hash BLOB NOT NULL, receipt_hash BLOB NOT NULL, "
           "receipt BLOB NOT NULL, PRIMARY KEY (room_hash, receipt_hash)) WITHOUT ROWID;"
           "CREATE TABLE room_timeline (room_hash BLOB NOT NULL, position INTEGER NOT NULL, "
           "kind INTEGER NOT NULL, event_hash BLOB, payload BLOB NOT NULL, "
           "PRIMARY KEY (room_hash, position)) WITHOUT ROWID;"
           "CREATE UNIQUE INDEX room_timeline_event ON room_timeline (room_hash, event_hash) "
           "WHERE event_hash IS NOT NULL;"},
          // Each room's unread counts and last activity, kept with the room. A store
          // from before has none: they are worked out once from the cached events when the room
          // list first starts on it.
          {3,
           "CREATE TABLE room_counts (room_hash BLOB PRIMARY KEY NOT NULL, "
           "counts BLOB NOT NULL) WITHOUT ROWID;"},
      }};
  return migrations;
}

}  // namespace halvorsine::sdk::rooms
