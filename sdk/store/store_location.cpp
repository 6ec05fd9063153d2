/*
 * Accepts a store location only if it is a single plain directory name, judging the text alone
 * without touching the file system.
 */
#include "sdk/store/store_location.hpp"

namespace halvorsine::sdk::store {
namespace {

bool starts_with_drive(std::string_view name) {
  if (name.size() < 2 || name[1] != ':')
    return false;
  const char letter = name[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  // The explicit length of 3 keeps the NUL in the set; without it the view would end before the
  // NUL.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return false;
  return !starts_with_drive(name);
}

}  // namespace

Expected<Unit, Error> check_store_location(std::string_view location) {
  if (!is_plain_name(location))
    return unexpected(Error::local("invalid store location"));
  return Unit{};
}

}  // namespace halvorsine::sdk::store
