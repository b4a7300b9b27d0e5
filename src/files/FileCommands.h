// The file commands of the frame and the task windows: New, Open, Save, Save As, the
// recent files and Attributes, wired into the frame at start-up.
#pragma once

#include <QString>
#include <functional>

struct CodecSettings;

class TamskPaint;
class TamskPaintTask;

// Sets the frame's and the task windows' hooks and loads the recent-files list.
void InstallFileCommands(TamskPaint* frame);

// New (101): the New File dialog, then a blank picture in a new task window.
TamskPaintTask* NewFileCommand(TamskPaint* frame);
// Opens a picture file as a new named document; null when it could not be opened
// (the message has been shown).
TamskPaintTask* OpenPictureFile(TamskPaint* frame, const QString& path, bool addToRecent);
// The same for the Open command: a big picture is read on a worker and its window comes
// when the read has ended (null here); a cancelled read opens nothing.
TamskPaintTask* OpenPictureFileLater(TamskPaint* frame, const QString& path, bool addToRecent);
// Save (askName false) and Save As (askName true); false when the save failed or was
// cancelled. A big picture is written on a worker, waited for with the windows painting.
bool SaveTaskDocument(TamskPaintTask* task, bool askName);
// The same for the Save commands: a big picture's write runs on a worker and ends later
// (true when it started); the document takes no edits until then.
bool SaveTaskDocumentLater(TamskPaintTask* task, bool askName);
// Writes the document to its file with a backup of the old one, with the writer's
// settings given: 1 on success.
int SaveDocument(TamskPaintTask* task, const CodecSettings& settings);

// The Save As dialog: the chosen path or empty on Cancel. Replaceable for tests.
extern std::function<QString(TamskPaintTask*)> AskSaveAsPathHandler;
