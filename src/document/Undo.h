// The task window's bounded stack of whole-picture snapshots.
#pragma once

#include "image/ImageBuffer.h"

#include <array>
#include <cstdint>

struct UndoSlot {
    ImageBuffer picture;  // none when the copy failed
    std::uint32_t modified = 0;
    std::uint32_t tool = 0;
    std::uint32_t paint = 0, fill = 0, paper = 0;
};

// What a level records of its window, and what Undo gives back.
struct UndoState {
    std::uint32_t modified = 0;
    std::uint32_t tool = 0;
    std::uint32_t paint = 0, fill = 0, paper = 0;
};

struct UndoStack {
    std::array<UndoSlot, 33> levels;  // oldest at 0, newest at count - 1
    int count = 0;
    int maximum = 10;                // 3 to 32
    bool available = false;
    // What Undo took back, newest at redoCount - 1, for Redo; as deep as the undo levels.
    std::array<UndoSlot, 33> redoLevels;
    int redoCount = 0;
};

// Records the present state as the newest level, dropping the oldest at the maximum.
// A failed copy still counts as a level, without a picture. A new change ends what
// could be redone.
void PushUndo(UndoStack& stack, const ImageBuffer& picture, const UndoState& state);
// The same with a copy made already (a stroke's picture at the press); a none
// snapshot still counts as a level.
void PushUndoSnapshot(UndoStack& stack, ImageBuffer&& snapshot, const UndoState& state);

enum class UndoResult { Restored, Empty, NoPicture };
// Takes the newest level back. Empty: nothing held. NoPicture: the level's copy had
// failed; it is dropped and the current picture is kept.
UndoResult PopUndo(UndoStack& stack, ImageBuffer& picture, UndoState& state);

// The Undo command: takes the newest level back as PopUndo does, keeping the present
// picture and state (moved, not copied) for Redo. 'state' is the present state on the
// way in and the restored one on the way out.
UndoResult UndoStep(UndoStack& stack, ImageBuffer& picture, UndoState& state);
// Redo: the reverse of the last UndoStep; Empty when nothing is left to redo.
UndoResult RedoStep(UndoStack& stack, ImageBuffer& picture, UndoState& state);
void ClearRedo(UndoStack& stack);

// The picture of the newest level, or null; never consumed (selective undo reads it).
const ImageBuffer* NewestUndoImage(const UndoStack& stack);
void ClearUndo(UndoStack& stack);
