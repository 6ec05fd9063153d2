#pragma once

namespace halvorsine::rpc {

// What a running subscription can be steered through from outside its task. Only the room
// list has one (its filter sender); a user finds out which kind it holds with a cast.
class ListenerControl {
 public:
  virtual ~ListenerControl() = default;
};

}  // namespace halvorsine::rpc
