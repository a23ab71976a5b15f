#pragma once
// Registers every component class of the game and the engine by its class name,
// with its fields, operations, messages and routines, so content can name them.

namespace kestrel {

void registerAllComponents();
// The content folder's own components: terrain shapes and what sits on them.
void registerContentComponents();
// Puts the generated meshes, pictures, sprites and sounds in the Assets table, so
// content can name them. Once per run, before content loads.
void registerGeneratedAssets();

}  // namespace kestrel
