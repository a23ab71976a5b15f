#pragma once
// Registers every component class of the game and the engine by its class name,
// with its fields, operations, messages and routines, so content can name them.

namespace kestrel {

void registerAllComponents();

}  // namespace kestrel
