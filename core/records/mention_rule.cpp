/*
 * Reads a mention rule through the shared enumeration reader, which EnumShape supplies with the
 * names.
 */
#include "core/records/mention_rule.hpp"

#include "core/records/record_reader.hpp"

namespace halvorsine::records {

ReadResult<MentionRule> decode_mention_rule(JsonValue value) {
  return read_enumeration<MentionRule>(value);
}

}  // namespace halvorsine::records
