/*
 * Keeps a window's undo and redo levels as two bounded arrays of whole-picture snapshots, each
 * stored with the window state taken with it. Pushing fills the top undo slot and empties redo.
 * UndoStep moves the present picture and state onto redo and restores the newest level, and
 * RedoStep does the reverse. TopSlot drops the oldest entry when a list is full, so neither list
 * grows past stack.maximum.
 */
#include "document/Undo.h"

#include <utility>

namespace {

// The free slot on top of a bounded list, dropping the oldest entry at the maximum.
UndoSlot& TopSlot(std::array<UndoSlot, 33>& levels, int& count, int maximum)
{
    // When full, slots shift down one and the last is cleared: with maximum 10 and count 10, slot
    // 0 is lost, slots 1 to 9 become 0 to 8, and slot 9 is returned.
    if (count >= maximum && count > 0) {
        for (int i = 1; i < count; ++i)
            levels[static_cast<std::size_t>(i - 1)] = std::move(levels[static_cast<std::size_t>(i)]);
        levels[static_cast<std::size_t>(count - 1)] = UndoSlot{};
        --count;
    }
    return levels[static_cast<std::size_t>(count++)];
}

void Fill(UndoSlot& slot, ImageBuffer picture, const UndoState& state)
{
    slot.modified = state.modified;
    slot.tool = state.tool;
    slot.paint = state.paint;
    slot.fill = state.fill;
    slot.paper = state.paper;
    slot.picture = std::move(picture);
}

UndoState StateOf(const UndoSlot& slot)
{
    return UndoState{slot.modified, slot.tool, slot.paint, slot.fill, slot.paper};
}

} // namespace

void PushUndo(UndoStack& stack, const ImageBuffer& picture, const UndoState& state)
{
    // The copy may come back as none, and it still counts as a level.
    PushUndoSnapshot(stack, DuplicateBlock(picture), state);
}

void PushUndoSnapshot(UndoStack& stack, ImageBuffer&& snapshot, const UndoState& state)
{
    // A new change ends what could be redone, so redo is emptied before the push.
    ClearRedo(stack);
    Fill(TopSlot(stack.levels, stack.count, stack.maximum), std::move(snapshot), state);
    stack.available = true;
}

UndoResult UndoStep(UndoStack& stack, ImageBuffer& picture, UndoState& state)
{
    if (stack.count < 1)
        return UndoResult::Empty;
    UndoSlot& slot = stack.levels[static_cast<std::size_t>(stack.count - 1)];
    // A level whose copy failed goes to PopUndo, which drops it, keeps the picture and leaves redo
    // untouched.
    if (!slot.picture)
        return PopUndo(stack, picture, state);
    UndoSlot taken = std::move(slot);
    slot = UndoSlot{};
    --stack.count;
    stack.available = stack.count >= 1;
    // The present picture and state go onto redo before the level is restored, so RedoStep can
    // give them back.
    Fill(TopSlot(stack.redoLevels, stack.redoCount, stack.maximum), std::move(picture), state);
    picture = std::move(taken.picture);
    state = StateOf(taken);
    return UndoResult::Restored;
}

UndoResult RedoStep(UndoStack& stack, ImageBuffer& picture, UndoState& state)
{
    if (stack.redoCount < 1)
        return UndoResult::Empty;
    UndoSlot taken = std::move(stack.redoLevels[static_cast<std::size_t>(stack.redoCount - 1)]);
    stack.redoLevels[static_cast<std::size_t>(stack.redoCount - 1)] = UndoSlot{};
    --stack.redoCount;
    // Unlike a push, this keeps the remaining redo levels.
    Fill(TopSlot(stack.levels, stack.count, stack.maximum), std::move(picture), state);
    stack.available = true;
    picture = std::move(taken.picture);
    state = StateOf(taken);
    return UndoResult::Restored;
}

void ClearRedo(UndoStack& stack)
{
    for (auto& slot : stack.redoLevels)
        slot = UndoSlot{};
    stack.redoCount = 0;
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
    // The slot is emptied whether or not it held a picture.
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
    ClearRedo(stack);
}
