// The record of one task window: its picture, view, colours, undo levels and
// its own copy of the tool settings.
#pragma once

#include "document/Undo.h"
#include "document/ViewMapping.h"
#include "document/ViewRender.h"
#include "image/ImageBuffer.h"
#include "fills/Gradient.h"
#include "fills/Shadow.h"
#include "fills/Texture.h"
#include "files/PictureFileFacts.h"
#include "tools/ToolSettings.h"

#include <QPointer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

constexpr int MaximumPathLength = 260;

struct TaskData {
    QString fileName;         // full path, or the generated untitled name; also the title
    ViewState view;           // zoom index and scroll positions in picture pixels
    bool modified = false;
    int tool = 0;             // 0..17
    bool named = false;       // the name is the user's: Save writes without asking
    // The picture was made here from no file (pasted as a new document, a filter's
    // result): until it has a name it exists nowhere else, modified or not.
    bool madeHere = false;
    ImageBuffer picture;
    UndoStack undo;
    QPointer<QObject> overlay;  // the tool overlay over this window, at most one
    std::uint32_t paintColour = 0, fillColour = 0, paperColour = 0;  // in the picture's terms
    ImageKind imageKind = KindNone;
    std::uint32_t fillType = 0;
    GradientSettings gradient;  // with the current fountain record
    // The matrix tile (none lays the built-in one) and its index in the current group.
    std::shared_ptr<const ImageBuffer> matrixTile;
    int matrixIndex = 0;
    // The current texture; none paints with the first texture of the current group.
    std::shared_ptr<const TextureRecord> texture;
    ToolSettings settings;
    GridSettings grid;
    ShadowSettings shadow;
    int blendMode = 0;        // 0..22
    // Set when remembered settings were recalled: the colours are already in the
    // terms of the picture this file held, so attaching it keeps them.
    bool coloursRecalled = false;
    // What the file the picture was read from or last saved to said of itself:
    // Save over that same file keeps its JPEG quality and warns once of lost transparency.
    PictureFileFacts source;
};

// Seeds the record for a new window named fileName: settings, colours, zoom and
// grid from the configuration. Returns false for a name too long for the record.
bool InitTaskData(TaskData& task, const QString& fileName);

// Classifies the picture and brings the colours, held as colour values, into its
// terms: grey level for grey scale, nearest palette index for palette and mono.
void AttachPicture(TaskData& task, ImageBuffer picture);
void BringColoursIntoPictureTerms(TaskData& task);

// The three task colours as colour values (0x00BBGGRR) whatever the picture.
std::uint32_t TaskColourValue(const TaskData& task, std::uint32_t colourInPictureTerms);

// Pushes the window's present state as a new undo level.
void PushUndo(TaskData& task);
// What an undo level records of the window now.
UndoState CurrentUndoState(const TaskData& task);
