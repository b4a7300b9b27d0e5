#include "document/Undo.h"

#include <utility>

void PushUndo(UndoStack& stack, const ImageBuffer& picture, const UndoState& state)
{
    if (stack.count >= stack.maximum && stack.count > 0) {
        for (int i = 1; i < stack.count; ++i)
            stack.levels[static_cast<std::size_t>(i - 1)] = std::move(stack.levels[static_cast<std::size_t>(i)]);
        stack.levels[static_cast<std::size_t>(stack.count - 1)] = UndoSlot{};
        --stack.count;
    }
    UndoSlot& slot = stack.levels[static_cast<std::size_t>(stack.count)];
    slot.modified = state.modified;
    slot.tool = state.tool;
    slot.paint = state.paint;
    slot.fill = state.fill;
    slot.paper = state.paper;
    slot.picture = DuplicateBlock(picture);
    ++stack.count;
    stack.available = true;
}

UndoResult PopUndo(UndoStack& stack, ImageBuffer& picture, UndoState& state)
{
    if (stack.count < 1)
        return UndoResult::Empty;
    UndoSlot& slot = stack.levels[static_cast<std::size_t>(stack.count - 1)];
    UndoResult result = UndoResult::NoPicture;
    if (slot.picture) {
        picture = std::move(slot.picture);
        state = UndoState{slot.modified, slot.tool, slot.paint, slot.fill, slot.paper};
        result = UndoResult::Restored;
    }
    slot = UndoSlot{};
    --stack.count;
    stack.available = stack.count >= 1;
    return result;
}

const ImageBuffer* NewestUndoImage(const UndoStack& stack)
{
    if (stack.count < 1)
        return nullptr;
    const ImageBuffer& p = stack.levels[static_cast<std::size_t>(stack.count - 1)].picture;
    return p ? &p : nullptr;
}

void ClearUndo(UndoStack& stack)
{
    for (auto& slot : stack.levels)
        slot = UndoSlot{};
    stack.count = 0;
    stack.available = false;
}
