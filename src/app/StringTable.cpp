/*
 * Holds the program's numbered texts in one map built on first use and answers lookups by number.
 * Table() owns the map. HasString tests whether a number is present, and LoadString turns its
 * UTF-8 text into a QString. Any number the map lacks gets a fixed damaged-table message instead.
 * Several texts carry printf-style %s or %u markers that callers fill in.
 */
#include "app/StringTable.h"

#include <map>

namespace {

// Kept in number order. Each subsystem adds its own texts here.
const std::map<int, const char*>& Table()
{
    // A function-local static is built once, on the first call, and only read afterwards. A
    // std::map keeps its keys sorted whatever the order of the initializers below, so lookups do
    // not depend on how the list is arranged. If a key were written twice, only its first entry
    // would be kept.
    static const std::map<int, const char*> table = {
        {3, "Error reading file"},
        {6, "Memory error"},
        {11, "Error writing file"},
        {14, "Resource error"},
        {120, "There has been an error accessing this block."},
        {122, "UntitledPicture%u.%s"},
        {148, "The file\n%s\nhas not been saved.\n\nDo you wish to save it before closing?"},
        {223, "Error registering window class."},
        {224, "Vexley"},
        {226, "There has been an error creating a new task window."},
        {230, "%u percent"},
        {255, "Internal error in Undo -- this file will be discarded."},
        {257, "Image from clipboard"},
        {320, "Warning: There has been an error creating a backup file for your image.\r\n\r\nClick on Yes to proceed, "
              "or No to abort this save."},
        {319, "There has been an error accessing the clipboard."},
        {322, "There is no undo image available."},
        {336, "You have made changes to Vexley that require it to be restarted. Click on OK to close this application, "
              "and run the software again."},
        {1701, "Undoes the most recent drawing operation."},
        {1702, "Toggles the magnetic grid. (Shift for grid settings.)"},
        {1711, "Redoes the drawing operation that Undo took back."},
        {1704, "Edits the current shadow parameters."},
        {1705, "Allows Vexley's options to be configured."},
        {1706, "Exits Vexley (Shift to save current options)."},
        {1708, "Saves the current graphic to disk."},
        {1709, "Loads a graphic from disk."},
        {1713, "Displays the manual document"},
        {3500, "24-bit true color"},
        {3501, "8-bit grey scale"},
        {3502, "8-bit palette color"},
        {3503, "1-bit mono"},
        {3900, "Rectangle selector"},
        {3901, "Irregular selector"},
        {3902, "Magic wand selector"},
        {3903, "Color replacer"},
        {3904, "Eraser"},
        {3905, "Eyedropper"},
        {3906, "Zoom"},
        {3907, "Pen"},
        {3908, "Soft brush"},
        {3909, "Spray paint"},
        {3910, "Airbrush"},
        {3911, "Line"},
        {3912, "Rectangle"},
        {3913, "Ellipse"},
        {3914, "Polygon"},
        {3915, "Flood fill"},
        {3916, "Text"},
        {3917, "Selective undo"},
        {9002, "You are about to reset Vexley to its 'just installed' configuration. Any changes you have made to "
               "Setup or any windows within the application will be lost.\n\nThis action cannot be undone.\n\n"
               "Click on Yes to proceed, or click on No to leave your current configuration intact."},
        {10200, "This color already exists in the current color database as %s. Do you wish to add it anyway?"},
        {10201, "Do you really want to delete this color from the current color database?"},
        {10202, "Do you want to remove the current global color database for all your Tamsk software?"},
        {10203, "Do you want to make your current color database the global database for all your Tamsk software?"},
        {12000, "Your current screen driver can't display true color or is configured to an invalid resolution "
                "setting. Vexley requires a true-color screen driver.\n\nOpen the display settings of your desktop "
                "and choose a color depth of 24 bits or better (on an X server, start it with a depth of 24).\n\n"
                "Vexley also requires a screen of no less than 800 by 600 pixels. You can choose a suitable "
                "resolution in the same display settings; a scale factor does not count against it."},
        {12001, "Conversion to a paletted color format typically involves some loss of color depth or image "
                "resolution. You can choose a conversion strategy which best matches your image and intended "
                "target application. See Help for more about what these options do."},
        {12002, "Conversion to monochrome will reduce your image to black and white. This is distinct from a "
                "continuous-tone gray scale. You can choose a conversion strategy which best matches your image and "
                "intended target application. See Help for more about what these options do."},
    };
    return table;
}

} // namespace

bool HasString(int id)
{
    // On a map, count is either 0 or 1, so this is true exactly when the number has an entry.
    return Table().count(id) != 0;
}

QString LoadString(int id)
{
    // One lookup serves both the missing case and the text. A missing number never throws and
    // never gives an empty string: the caller gets the fixed message below. So LoadString(4) shows
    // that message, while LoadString(230) gives "%u percent".
    const auto it = Table().find(id);
    if (it == Table().end())
        return QStringLiteral("String table error - this application may be damaged");
    // The map holds pointers to string literals, which live for the whole program; each is read as
    // UTF-8 when it is asked for.
    return QString::fromUtf8(it->second);
}
