// The rectangle selector, the lasso and the magic wand overlays, and what the
// edit commands ask of a task window's floating fragment.
#pragma once

#include "image/ImageBuffer.h"

#include <cstdint>

class TamskPaintTask;
struct Fragment;

// The fragment floating over the task window, or null.
const Fragment* FloatingFragment(const TamskPaintTask* task);
// Drops the floating fragment without pasting it back (Cut: StartCut, Clear:
// StartClear). Returns false when nothing floats.
bool DiscardFloatingFragment(TamskPaintTask* task, std::uint32_t flag);
// Gives the floating fragment new pixels of its size (a filter's result), and a new
// selection mask when one is given. Returns false when nothing floats.
bool ReplaceFloatingFragment(TamskPaintTask* task, ImageBuffer pixels, ImageBuffer selectionMask);
// Floats a fragment from outside (Paste, Paste from) at the client area's top-left:
// a rectangle selector's, or the magic wand's when the fragment is a wand fragment.
// Any overlay there is committed first. Returns false when no overlay could be made.
bool FloatFragment(TamskPaintTask* task, Fragment fragment);
// Select All: the whole picture floats as a rectangle selection.
void SelectWholePicture(TamskPaintTask* task);
