/*
 * Sets up and maintains the colour state of one task window's record. InitTaskData fills the
 * record from the configuration, clamping each stored value into its range, and notes whether
 * remembered settings were recalled. AttachPicture then classifies the picture and either converts
 * the colours, held as 0x00BBGGRR values, to palette indexes or keeps recalled colours that are
 * already indexes. TaskColourValue goes the other way for display, and the undo helpers capture
 * the colours, tool and modified flag alongside the picture.
 */
#include "document/TaskData.h"

#include "app/Configuration.h"
#include "document/DocumentProperties.h"
#include "fills/FillStyle.h"

#include <algorithm>
#include <utility>

bool InitTaskData(TaskData& task, const QString& fileName)
{
    // Checked before the record is reset, so a rejected name leaves the caller's record untouched.
    if (fileName.size() >= MaximumPathLength)
        return false;
    task = TaskData{};
    task.fileName = fileName;
    SeedToolSettings(task.settings);
    // Only the low 24 bits are kept, so any high byte in a stored value is dropped.
    task.paintColour = Config.DefaultPaintColour & 0xFFFFFF;
    task.fillColour = Config.DefaultFillColour & 0xFFFFFF;
    task.paperColour = Config.DefaultPaperColour & 0xFFFFFF;
    task.fillType = Config.DefaultFillType;
    task.gradient = GradientSettingsFromConfig();
    // Configuration values are unsigned and are clamped before the cast: zoom indexes 0 to 9,
    // three to thirty-two undo levels, grid spacing 4 to 128.
    task.view.zoomIndex = static_cast<int>(std::min<std::uint32_t>(Config.DefaultViewMode, 9));
    task.undo.maximum = static_cast<int>(std::clamp<std::uint32_t>(Config.UndoLevelMaximum, 3, 32));
    task.grid.active = Config.DefaultGridActive != 0 ? 1 : 0;
    task.grid.visible = Config.DefaultGridShow != 0 ? 1 : 0;
    task.grid.horizontal = static_cast<int>(std::clamp<std::uint32_t>(Config.DefaultGridHorizontal, 4, 128));
    task.shadow.colourType = static_cast<int>(std::min<std::uint32_t>(Config.ShadowType, 2));
    task.shadow.customColour = Config.ShadowColor & 0xFFFFFF;
    task.shadow.direction = static_cast<int>(std::min<std::uint32_t>(Config.ShadowDirection, 7));
    task.shadow.opacity = static_cast<int>(std::min<std::uint32_t>(Config.ShadowOpacity, 255));
    task.shadow.offset = static_cast<int>(std::clamp<std::uint32_t>(Config.ShadowOffset, 1, 256));
    task.shadow.softness = static_cast<int>(std::clamp<std::uint32_t>(Config.ShadowSoft, 5, 100));
    task.grid.vertical = static_cast<int>(std::clamp<std::uint32_t>(Config.DefaultGridVertical, 4, 128));
    // A file closed before starts with the settings it was closed with.
    task.coloursRecalled = RecallDocument(task);
    return true;
}

namespace {

std::uint32_t IntoPictureTerms(const ImageBuffer& picture, ImageKind kind, std::uint32_t colour)
{
    // The colour is 0x00BBGGRR, so red is the lowest byte.
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (kind == KindTrueColour)
        return colour & 0xFFFFFF;
    PaletteTriplets triplets{};
    int depth = 0;
    GetImageBufferInfo(picture, nullptr, nullptr, &depth, &triplets);
    // Depths above 8 give a count of 0 palette entries.
    const int count = depth <= 8 ? (1 << depth) : 0;
    return static_cast<std::uint32_t>(NearestPaletteColour(r, g, b, triplets, count));
}

// Recalled colours stay as they were stored; one that cannot be in this picture's
// terms (the file changed kind since) is taken as a colour value.
void KeepRecalledColours(TaskData& task)
{
    if (!task.picture || task.imageKind == KindTrueColour || task.imageKind == KindNone)
        return;
    int depth = 0;
    GetImageBufferInfo(task.picture, nullptr, nullptr, &depth, nullptr);
    // For depth 1, count is 2: a recalled 0 or 1 is kept as an index, while 5 is read as the
    // colour 0x000005 and mapped to its nearest entry. Depths above 8 give 0, so every colour is
    // converted.
    const std::uint32_t count = depth <= 8 ? (1u << depth) : 0;
    for (std::uint32_t* colour : {&task.paintColour, &task.fillColour, &task.paperColour})
        if (*colour >= count)
            *colour = IntoPictureTerms(task.picture, task.imageKind, *colour);
}

} // namespace

void BringColoursIntoPictureTerms(TaskData& task)
{
    if (!task.picture || task.imageKind == KindTrueColour || task.imageKind == KindNone)
        return;
    // Each colour is assumed to be a colour value, so calling this twice on the same record would
    // convert indexes a second time.
    task.paintColour = IntoPictureTerms(task.picture, task.imageKind, task.paintColour);
    task.fillColour = IntoPictureTerms(task.picture, task.imageKind, task.fillColour);
    task.paperColour = IntoPictureTerms(task.picture, task.imageKind, task.paperColour);
}

void AttachPicture(TaskData& task, ImageBuffer picture)
{
    task.picture = std::move(picture);
    task.imageKind = ClassifyImageKind(task.picture);
    task.gradient.imageKind = task.imageKind;
    // Grey scale keeps solid and gradient fills; palette and mono pictures only solid.
    task.fillType = FillTypeForKind(task.fillType, task.imageKind);
    // Uses the flag set by InitTaskData, then clears it so any later attach converts instead.
    if (task.coloursRecalled)
        KeepRecalledColours(task);
    else
        BringColoursIntoPictureTerms(task);
    task.coloursRecalled = false;
}

std::uint32_t TaskColourValue(const TaskData& task, std::uint32_t colour)
{
    if (task.imageKind == KindTrueColour || !task.picture)
        return colour & 0xFFFFFF;
    PaletteTriplets triplets{};
    GetImageBufferInfo(task.picture, nullptr, nullptr, nullptr, &triplets);
    // The low byte is the palette index; index 2 reads triplets 6, 7 and 8 as red, green and blue.
    const std::size_t i = (colour & 0xFF) * 3;
    return triplets[i] | (triplets[i + 1] << 8) | (static_cast<std::uint32_t>(triplets[i + 2]) << 16);
}

UndoState CurrentUndoState(const TaskData& task)
{
    // The modified flag is stored as 1 or 0, next to the tool and the three colours in picture
    // terms.
    return UndoState{task.modified ? 1u : 0u, static_cast<std::uint32_t>(task.tool), task.paintColour,
                     task.fillColour, task.paperColour};
}

void PushUndo(TaskData& task)
{
    PushUndo(task.undo, task.picture, CurrentUndoState(task));
}
