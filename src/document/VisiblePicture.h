// The picture as the user sees it. A floating fragment or typed text lies over the
// picture until it is committed, and the picture under a cut fragment has a hole; what
// reads the whole picture without committing first (recovery copies, Print,
// Duplicate) reads it through here, so it gets what a commit would give.
#pragma once

#include "image/ImageBuffer.h"

struct TaskData;

// Work held over a document's picture and not yet in it. The tool overlays implement it.
class UncommittedWork {
public:
    virtual ~UncommittedWork() = default;
    // Writes into picture (a copy of the document's picture) what the commit would write.
    // False when it could not (short of memory).
    virtual bool ComposeUncommitted(ImageBuffer& /*picture*/, const TaskData& /*task*/) const { return true; }
    // True when the commit would leave the picture other than it was before the work
    // began: a selection cut and put back unmoved changes nothing.
    virtual bool UncommittedChanges(const TaskData& /*task*/) const { return false; }
};

// The work over the document now, or null.
const UncommittedWork* PendingWork(const TaskData& task);

// A new picture: the document's with its uncommitted work composed as the commit would
// compose it. None when the document has no picture or memory is short.
ImageBuffer VisiblePicture(const TaskData& task);

// The document differs from its file: changed, or about to be by its uncommitted work.
bool DocumentModified(const TaskData& task);

// Something would be lost if the program died now: the document is modified, or it is
// a picture made here (pasted, a filter's result) that has never had a file.
bool NeedsRecoveryCopy(const TaskData& task);
