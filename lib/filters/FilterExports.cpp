// The entry points the program and vexley-cli call, with C linkage.
#include "filters/FilterEngine.h"
#include "filters/FilterWindow.h"

#include "platform/FilterLibrary.h"

#include <QMenu>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

// Exposes the filter library to the host program and the command-line tool as C-linkage functions
// with default visibility. The host builds the Filters menu with GetMenu and enables its items
// with EnableMenu. It then opens a FilterWindow over the picture it passes through DoImageFilter,
// DoAdjust or DoPhotographDarkroom. The command-line side lists every operation with Catalogue and
// runs one by name with RunNamed, which parses key=value lines, clamps them and applies the
// operation without a window. Menu identifiers are laid out from the host's first identifier:
// first opens the full list, and first + 1 + k is filter k.
#define VEXLEY_EXPORT extern "C" __attribute__((visibility("default")))

using namespace filters;

namespace {

// Order of the submenus when the menu is grouped; each filter goes into the submenu named by its
// group field.
constexpr const char* GroupOrder[] = {"Blur", "Sharpen", "Edges", "Noise", "Artistic", "Colour"};

// Identifier 2048 opens the window that lists every filter; filter k has 2049 + k.
const OperationDef* OperationForIndex(int index)
{
    // Index 0 (the All Filters item) and anything past the count give null, which callers treat as
    // no fixed operation; with 12 filters, index 12 is Filters()[11].
    if (index >= 1 && index <= int(Filters().size()))
        return &Filters()[index - 1];
    return nullptr;
}

QString ParamText(const ParamDef& p)
{
    // Produces key=default[min..max], such as radius=2[0..10], for the catalogue and for error
    // messages.
    return QStringLiteral("%1=%2[%3..%4]").arg(p.key).arg(p.def).arg(p.min).arg(p.max);
}

QString CatalogueLine(const OperationDef& op, const char* group)
{
    QStringList params;
    for (const ParamDef& p : op.params)
        params << ParamText(p);
    // Name, group and parameter list are separated by tabs, and the parameters by spaces.
    return QStringLiteral("%1\t%2\t%3").arg(op.name, group, params.join(' '));
}

void CopyMessage(const QString& text, char* message, int size)
{
    // Nothing is written for a null buffer or a non-positive size; otherwise at most size - 1
    // bytes of UTF-8 go in, then a terminating zero, so size 4 with "hello" gives "hel".
    if (!message || size <= 0)
        return;
    const QByteArray bytes = text.toUtf8();
    const int n = std::min<int>(bytes.size(), size - 1);
    std::memcpy(message, bytes.constData(), n);
    message[n] = 0;
}

bool IsGrey(const ImageBuffer* picture)
{
    // A null pointer or an empty picture counts as not grey.
    return picture && *picture && ClassifyImageKind(*picture) == KindGreyScale;
}

void EnableItems(QMenu* menu, int first, const FilterMenuState* state)
{
    // Recurses, because a grouped menu puts the filter items one level down.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            EnableItems(sub, first, state);
            continue;
        }
        bool ok = false;
        const int id = action->data().toInt(&ok);
        // Separators and other items have no integer data or lie outside first..first+count, and
        // are left as they are.
        if (!ok || id < first || id > first + int(Filters().size()))
            continue;
        const bool picture = state && state->picture && *state->picture;
        // The All Filters item (id == first) maps to no operation, so it only needs a picture.
        const OperationDef* op = OperationForIndex(id - first);
        // Colour filters have nothing to change in a grey picture.
        action->setEnabled(picture && !(op && op->colourOnly && IsGrey(state->picture)));
    }
}

bool RunBlockWindow(const OperationDef& op, void* taskWindow, PictureHandle source, PictureHandle result,
                    std::uint32_t& flags, bool histogram)
{
    if (!source || !*source || !result)
        return false;
    // The window works on *source in place; the duplicate bit of the incoming flags sets its
    // checkbox.
    FilterWindow window(static_cast<QWidget*>(taskWindow), &op, *source, flags & FilterBlockDuplicate, false, histogram);
    // Flags are reset before the window runs, so a cancelled window also leaves only
    // FilterBlockFlagsIn.
    flags = FilterBlockFlagsIn;
    const bool applied = window.exec() == QDialog::Accepted;
    if (!applied)
        return false;
    if (window.ApplyToDuplicate())
        flags |= FilterBlockDuplicate;
    *result = std::move(*source);
    return true;
}

} // namespace

VEXLEY_EXPORT void ZENTO16FILTERSetSettingsFile(const char* path)
{
    // A null path becomes an empty one, for which no settings are read or written.
    SetSettingsFile(path ? QString::fromUtf8(path) : QString());
}

VEXLEY_EXPORT int ZENTO16FILTERGetCount()
{
    return int(Filters().size());
}

VEXLEY_EXPORT void* ZENTO16FILTERGetMenu(int first, int grouped)
{
    // Created without a parent, so the caller owns the menu.
    auto* menu = new QMenu("&Filters");
    menu->setObjectName("filterMenu");
    QAction* all = menu->addAction("&All Filters...");
    all->setData(first);
    menu->addSeparator();
    std::map<std::string, QMenu*> groups;
    if (grouped)
        for (const char* g : GroupOrder)
            groups[g] = menu->addMenu(QString::fromUtf8(g));
    for (std::size_t k = 0; k < Filters().size(); ++k) {
        const OperationDef& op = Filters()[k];
        QMenu* target = grouped ? groups[op.group] : menu;
        // Filters with parameters open a settings window and get an ellipsis; the others do not.
        QAction* item = target->addAction(QString::fromUtf8(op.title) + (op.params.empty() ? "" : "..."));
        // With first 2048, All Filters is 2048 and filter k is 2049 + k, matching
        // OperationForIndex(id - first).
        item->setData(first + 1 + int(k));
    }
    return menu;
}

VEXLEY_EXPORT void ZENTO16FILTEREnableMenu(void* menu, int first, const FilterMenuState* state)
{
    if (menu)
        EnableItems(static_cast<QMenu*>(menu), first, state);
}

VEXLEY_EXPORT int ZENTO16FILTERDoImageFilter(void* taskWindow, PictureHandle* picture, void*, PictureHandle* mask,
                                             std::uint32_t, std::uint32_t, std::uint32_t windowFlags,
                                             FilterCallState* state, const char*, std::uint32_t, std::uint32_t,
                                             FilterHostBlock*)
{
    if (!picture || !*picture || !**picture || !state)
        return 0;
    // An index that names no filter gives null, and the window then offers the list of every
    // filter.
    const OperationDef* op = OperationForIndex(state->filterIndex);
    FilterWindow window(static_cast<QWidget*>(taskWindow), op, **picture, state->applyToDuplicate != 0,
                        windowFlags & FilterWindowFlagOptimizeSize, false);
    // The window has already filtered **picture in place by the time it is accepted; 0 tells the
    // host nothing changed.
    if (window.exec() != QDialog::Accepted)
        return 0;
    state->applyToDuplicate = window.ApplyToDuplicate() ? 1 : 0;
    // The outline stays as it was: no new mask.
    if (mask && *mask)
        (*mask)->Reset();
    return 1;
}

VEXLEY_EXPORT int ZENTO16FILTERDoAdjust(AdjustBlock* block)
{
    // The size field must equal this build's AdjustBlock size; any other block is refused with 0.
    if (!block || block->size != sizeof(AdjustBlock))
        return 0;
    // Adjust shows the levels histogram; Darkroom below does not.
    return RunBlockWindow(AdjustOperation(), block->taskWindow, block->source, block->result, block->flags, true) ? 1 : 0;
}

VEXLEY_EXPORT int ZENTO16FILTERDoPhotographDarkroom(DarkroomBlock* block)
{
    if (!block || block->size != sizeof(DarkroomBlock))
        return 0;
    return RunBlockWindow(DarkroomOperation(), block->taskWindow, block->source, block->result, block->flags, false) ? 1
                                                                                                                    : 0;
}

VEXLEY_EXPORT const char* ZENTO16FILTERCatalogue()
{
    // Built once on the first call; the returned pointer stays valid for the rest of the program.
    static const std::string text = [] {
        QStringList lines;
        for (const OperationDef& op : Filters())
            lines << CatalogueLine(op, op.group);
        // Adjust and Darkroom follow the filters under fixed group names, and every line, the last
        // included, ends in a newline.
        lines << CatalogueLine(AdjustOperation(), "Adjust") << CatalogueLine(DarkroomOperation(), "Darkroom");
        return (lines.join('\n') + '\n').toStdString();
    }();
    return text.c_str();
}

VEXLEY_EXPORT int ZENTO16FILTERRunNamed(const char* name, const char* params, PictureHandle picture, char* message,
                                        int messageSize)
{
    const OperationDef* op = name ? FindOperation(name) : nullptr;
    if (!op) {
        CopyMessage(QStringLiteral("unknown filter: %1 (vexley-cli filters lists them)").arg(QString::fromUtf8(name ? name : "")),
                    message, messageSize);
        return FilterRunBadUsage;
    }
    std::vector<double> values = Defaults(*op);
    // Each non-empty line is one key=value; a later line for the same key overrides an earlier
    // one.
    const QStringList lines = QString::fromUtf8(params ? params : "").split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const int eq = line.indexOf('=');
        const QString key = line.left(eq).trimmed();
        std::size_t i = 0;
        // Linear search by key; i == params.size() means the key is unknown.
        while (i < op->params.size() && key != QString::fromUtf8(op->params[i].key))
            ++i;
        bool number = false;
        // A line without '=' or with nothing before it gives eq <= 0 and is refused: "=3" and
        // "radius" fail, while "radius = 3" sets 3.
        const double value = eq > 0 ? line.mid(eq + 1).trimmed().toDouble(&number) : 0.0;
        if (eq <= 0 || i == op->params.size() || !number) {
            QStringList known;
            for (const ParamDef& p : op->params)
                known << ParamText(p);
            CopyMessage(QStringLiteral("bad parameter for %1: %2 (parameters: %3)")
                            .arg(op->name, line, known.isEmpty() ? QStringLiteral("none") : known.join(' ')),
                        message, messageSize);
            return FilterRunBadUsage;
        }
        // Clamping has nothing to go by for these: refused with the range.
        if (!std::isfinite(value)) {
            const ParamDef& p = op->params[i];
            CopyMessage(QStringLiteral("out of range: %1 (%2 runs from %3 to %4)")
                            .arg(line.trimmed(), QString::fromUtf8(p.key))
                            .arg(p.min)
                            .arg(p.max),
                        message, messageSize);
            return FilterRunBadUsage;
        }
        values[i] = value;
    }
    // Finite values out of range are clamped rather than refused; the notes replace whatever the
    // message held, even when there are none.
    const QStringList notes = ClampValues(*op, values);
    CopyMessage(notes.join('\n'), message, messageSize);
    // Parameters are checked before the picture, so bad usage is reported even when no picture is
    // given.
    if (!picture || !*picture)
        return FilterRunFailed;
    switch (ApplyOperation(*op, values, *picture)) {
    case ApplyDone:
        return FilterRunDone;
    case ApplyNoMemory:
        return FilterRunNoMemory;
    default:
        // The message gains vips's error text after the clamping notes.
        CopyMessage((notes + QStringList{LastError()}).join('\n'), message, messageSize);
        return FilterRunFailed;
    }
}
