// The one compiled copy of what json_instances.hpp declares.
#include "cmake/pch/json_instances.hpp"

// Supplies the definitions behind the header's extern templates; dropping one here while its
// extern declaration stays can leave users with unresolved symbols.
template class nlohmann::basic_json<>;
template class nlohmann::detail::serializer<nlohmann::json>;
// Lexer and parser are templates over the input adapter, so each input kind needs its own pair;
// this one covers std::string.
template class nlohmann::detail::lexer<
    nlohmann::json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
template class nlohmann::detail::lexer<nlohmann::json,
                                       nlohmann::detail::iterator_input_adapter<const char*>>;
// Must use the same adapter type as its lexer above.
template class nlohmann::detail::parser<
    nlohmann::json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
template class nlohmann::detail::parser<nlohmann::json,
                                        nlohmann::detail::iterator_input_adapter<const char*>>;
