#pragma once
// `kestrel store dump|get KEY|set KEY int|float|text VALUE|reset`: inspect and edit
// a player's store from the shell. Holds the store's lock like the game, so it
// refuses to touch a store a running game has open.

#include <ostream>
#include <string>
#include <vector>

namespace kestrel {

// `command` is the verb and its arguments, already checked for count by the option
// parser. Returns the exit status: 0 done, 1 store error or no such key, 2 bad value.
int runStoreCommand(const std::vector<std::string>& command, const std::string& path, std::ostream& out,
                    std::ostream& err);

}  // namespace kestrel
