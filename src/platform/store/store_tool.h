#pragma once
// `kestrel store dump|get KEY|set KEY int|float|text VALUE|reset`: inspect and edit
// a player's store from the shell. Holds the store's lock like the game, so it
// refuses to touch a store a running game has open.

#include <ostream>
#include <string>
#include <vector>

namespace kestrel {

// What is wrong with a store command's words (the verb, its argument count, the type
// of `set`), or "" when they are well formed. The option parser and runStoreCommand
// both ask, so neither trusts the other to have checked.
std::string storeCommandError(const std::vector<std::string>& command);

// `command` is the verb and its arguments. Returns the exit status: 0 done, 1 store
// error or no such key, 2 bad command or value (nothing is opened or changed).
int runStoreCommand(const std::vector<std::string>& command, const std::string& path, std::ostream& out,
                    std::ostream& err);

}  // namespace kestrel
