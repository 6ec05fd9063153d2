#pragma once

#include <string_view>

namespace halvorsine::sdk::content {

// What the sanitiser does with an HTML element, by its lower-case name.
enum class ElementRule {
  kKeep,    // written with its allowed attributes
  kUnwrap,  // left out, its children kept in its place
  kDrop,    // left out with everything inside it
};

// The Matrix allowlist of message HTML, with the deprecated elements (`font`, `strike`) that older
// messages still carry. Elements whose content is code, styling, embedded documents, form state or
// foreign markup are dropped whole; every other element is unwrapped.
ElementRule element_rule(std::string_view element);

// Elements written without an end tag.
bool is_void_element(std::string_view element);

// Attributes the allowlist admits on an element; their values are then checked by
// `checked_attribute_value`.
bool is_allowlisted_attribute(std::string_view element, std::string_view attribute);

}  // namespace halvorsine::sdk::content
