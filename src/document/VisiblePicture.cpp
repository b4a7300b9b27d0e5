/*
 * Answers questions that must count a document's uncommitted overlay work: a composed copy of its
 * picture, whether it is modified, and whether a recovery copy is needed.
 */
#include "document/VisiblePicture.h"

#include "document/TaskData.h"

const UncommittedWork* PendingWork(const TaskData& task)
{
    // The cast gives null when the overlay is not UncommittedWork.
    return dynamic_cast<const UncommittedWork*>(task.overlay.data());
}

ImageBuffer VisiblePicture(const TaskData& task)
{
    if (!task.picture)
        return {};
    ImageBuffer picture = DuplicateBlock(task.picture);
    if (!picture)
        return {};
    // Work is composed into the duplicate only, and a failed compose returns nothing at all.
    if (const UncommittedWork* work = PendingWork(task); work && !work->ComposeUncommitted(picture, task))
        return {};
    return picture;
}

bool DocumentModified(const TaskData& task)
{
    if (task.modified)
        return true;
    const UncommittedWork* work = PendingWork(task);
    return work && work->UncommittedChanges(task);
}

bool NeedsRecoveryCopy(const TaskData& task)
{
    return task.picture && (DocumentModified(task) || (task.madeHere && !task.named));
}
