/*
 * Compacts an ImGui draw list in place. A first pass checks that the commands' index ranges run in
 * order inside the buffer; a second copies the indices worth drawing down over the dropped ones
 * and gives each surviving command its new range. The draw-data overload does this list by list
 * and then brings the total index count up to date.
 */
#include "platform/render/gui_cull.h"

#include <imgui.h>

namespace kestrel {

GuiCullStats cullInvisibleGui(ImDrawList& list) {
    GuiCullStats stats;
    ImVector<ImDrawIdx>& idx = list.IdxBuffer;
    const ImVector<ImDrawVert>& vtx = list.VtxBuffer;
    // An index past the vertex buffer counts as visible: its triangle is kept and no vertex is
    // read for it.
    const auto visible = [&](unsigned base, ImDrawIdx i) {
        const unsigned v = base + i;
        return v >= static_cast<unsigned>(vtx.Size) || (vtx[static_cast<int>(v)].col & IM_COL32_A_MASK) != 0;
    };
    // Commands in ImGui's own layout: in order, each within the index buffer.
    // Anything else is left alone rather than guessed at.
    unsigned end = 0;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        // Ordered, separate ranges are what make the in-place copy work: `write` can then never
        // pass the index being read, so nothing unread is overwritten.
        if (cmd.IdxOffset < end || cmd.IdxOffset + cmd.ElemCount > static_cast<unsigned>(idx.Size)) {
            stats.commandsLeft = list.CmdBuffer.Size;
            return stats;
        }
        end = cmd.IdxOffset + cmd.ElemCount;
    }
    unsigned write = 0;
    int keptCmds = 0;
    for (int c = 0; c < list.CmdBuffer.Size; ++c) {
        ImDrawCmd cmd = list.CmdBuffer[c];
        const unsigned from = cmd.IdxOffset, count = cmd.ElemCount;
        if (cmd.UserCallback) {
            // The command's indices move down with it, as the gap before them may have grown.
            cmd.IdxOffset = write;
            for (unsigned i = 0; i < count; ++i) idx[static_cast<int>(write + i)] = idx[static_cast<int>(from + i)];
            write += count;
            list.CmdBuffer[keptCmds++] = cmd;
            continue;
        }
        const unsigned start = write;
        for (unsigned t = 0; t + 2 < count; t += 3) {
            const ImDrawIdx a = idx[static_cast<int>(from + t)], b = idx[static_cast<int>(from + t + 1)],
                            d = idx[static_cast<int>(from + t + 2)];
            if (!visible(cmd.VtxOffset, a) && !visible(cmd.VtxOffset, b) && !visible(cmd.VtxOffset, d)) {
                ++stats.trianglesDropped;
                continue;
            }
            idx[static_cast<int>(write++)] = a;
            idx[static_cast<int>(write++)] = b;
            idx[static_cast<int>(write++)] = d;
        }
        if (write == start) continue;
        // With `write` at 6, a command of 9 indices from 12 whose middle triangle is invisible
        // becomes 6 indices from 6.
        cmd.IdxOffset = start;
        cmd.ElemCount = write - start;
        list.CmdBuffer[keptCmds++] = cmd;
        ++stats.commandsLeft;
    }
    list.CmdBuffer.resize(keptCmds);
    idx.resize(static_cast<int>(write));
    return stats;
}

GuiCullStats cullInvisibleGui(ImDrawData& data) {
    GuiCullStats total;
    int indices = 0;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const GuiCullStats s = cullInvisibleGui(*data.CmdLists[i]);
        total.trianglesDropped += s.trianglesDropped;
        total.commandsLeft += s.commandsLeft;
        indices += data.CmdLists[i]->IdxBuffer.Size;
    }
    data.TotalIdxCount = indices;
    return total;
}

}  // namespace kestrel
