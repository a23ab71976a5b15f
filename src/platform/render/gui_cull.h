#pragma once
// Drops the GUI's invisible triangles before they are drawn. UI screens keep
// full-screen fade panels and hidden images at alpha 0: with the GUI's blending
// (source alpha, one minus source alpha) they leave every pixel as it was, yet a
// software rasteriser would still shade and blend each pixel they cover: one
// transparent full-screen panel cost about as much as the whole sky.

struct ImDrawData;
struct ImDrawList;

namespace kestrel {

struct GuiCullStats {
    int trianglesDropped = 0;
    int commandsLeft = 0;  // draw commands with something left to draw
};

// Removes from one list the triangles whose three vertices all have alpha 0, and
// the commands left empty; callback commands are kept as they are. The vertex
// buffer is untouched (indices still point into it).
GuiCullStats cullInvisibleGui(ImDrawList& list);
GuiCullStats cullInvisibleGui(ImDrawData& data);

}  // namespace kestrel
