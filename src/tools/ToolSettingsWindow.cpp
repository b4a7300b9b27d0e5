/*
 * Builds and runs the floating Tool Settings window, with one page of controls per tool, all
 * created up front, of which ShowTool makes one visible. Each control is recorded as a Binding
 * naming its SettingId. LoadPage copies the window's own ToolSettings (shown_) into the controls
 * with signals blocked. A user change goes through Change or ChangeFont into both shown_ and the
 * current task's settings, and the task's overlay is then notified. A SettingsPreview on most
 * pages repaints from shown_ and the task's colours, and the menu button reads and writes per-tool
 * settings files through the ToolSettingsFile functions.
 */
#include "tools/ToolSettingsWindow.h"

#include "app/Configuration.h"
#include "app/Frame.h"
#include "app/Messages.h"
#include "app/StringTable.h"
#include "document/TaskWindow.h"
#include "tools/Brush.h"
#include "tools/ShapeRender.h"
#include "tools/ToolSettingsFile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// Pages are indexed 0..ToolTotal-1; ShowTool clamps any tool number into that range, and the
// constructor and SetUp loop over every one.
constexpr int ToolTotal = 18;
// These numbers pick special pages: the eyedropper and zoom get help text and no opacity slider,
// and the text page gets the font controls.
constexpr int ToolEyedropper = 5;
constexpr int ToolZoom = 6;
constexpr int ToolText = 16;

// Room the window keeps from the frame's right edge when it has no stored place.
constexpr int DefaultRightMargin = 272;

// Shown as word-wrapped labels on the eyedropper and zoom pages, which have no controls.
const char* const EyedropperHelp =
    "Left click to choose the paint color. Right click to choose the fill color. Click on your middle mouse "
    "button or mouse wheel to choose the paper color.\n\nIf your mouse lacks a middle button or a wheel, hold "
    "down the Shift key and left-click to choose the paper color.";
const char* const ZoomHelp =
    "Left click to zoom in. Right click to zoom out. Click on your middle mouse button or mouse wheel to zoom "
    "to 100 percent.\n\nIf your mouse lacks a middle button or a wheel, hold down the Shift key and left-click "
    "to zoom to 100 percent.";
// Shared by the line page and page 14.
const char* const LineHint = "Hold down the Ctrl key to constrain the tool to horizontal, vertical and diagonal lines.";
// Indexed by the cap setting: AddCap draws caps 1 to 5 in this order and adds nothing for 0, Flat.
const char* const CapNames[] = {"Flat", "Square", "Round", "Triangle", "Diamond", "Arrow"};

// Reads a colour stored with red in the low byte, green in the next and blue in the third,
// ignoring the top byte; 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColourOf(std::uint32_t value, int alpha = 255)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF), alpha);
}

// An edit field with an up-down control. Any number of up to four digits may be typed,
// and the change handler clamps it; the arrows step within their own range.
class SettingSpin : public QSpinBox {
public:
    SettingSpin(QWidget* parent, int stepLow, int stepHigh)
        : QSpinBox(parent), stepLow_(stepLow), stepHigh_(stepHigh)
    {
        // The edit range is 0..9999 whatever the setting, so an out-of-range entry still reaches
        // valueChanged; only the arrows respect stepLow_..stepHigh_.
        setRange(0, 9999);
        // With tracking on, each keystroke emits valueChanged, so the preview and task follow the
        // typing instead of waiting for the field to lose focus.
        setKeyboardTracking(true);
    }

    void stepBy(int steps) override
    {
        // The value is first pulled into the step range, then moved and clamped again; with 16..64
        // a typed 5 stepped up gives 17, and a typed 200 stepped down gives 63.
        setValue(std::clamp(std::clamp(value(), stepLow_, stepHigh_) + steps, stepLow_, stepHigh_));
        // Selecting the text lets the next keystroke replace the stepped value.
        selectAll();
    }

protected:
    // The arrows are judged on the raw value, so a typed value below stepLow_ leaves only the up
    // arrow active, and one above stepHigh_ only the down arrow.
    StepEnabled stepEnabled() const override
    {
        if (isReadOnly())
            return StepNone;
        StepEnabled enabled = StepNone;
        if (value() < stepHigh_)
            enabled |= StepUpEnabled;
        if (value() > stepLow_)
            enabled |= StepDownEnabled;
        return enabled;
    }

private:
    int stepLow_;
    int stepHigh_;
};

// The drop-down list of font families, each name drawn in its own face.
class FontSampleDelegate : public QStyledItemDelegate {
public:
    // Replaces the height the base class computes for each row with the one fixed itemHeight_,
    // keeping its width; SetUp installs it only when name samples are shown.
    FontSampleDelegate(int itemHeight, QObject* parent) : QStyledItemDelegate(parent), itemHeight_(itemHeight) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(itemHeight_);
        return size;
    }

private:
    int itemHeight_;
};

// A tiny picture of lines set left, centred or right.
QIcon JustificationIcon(int justification)
{
    // Draws four lines of lengths 12, 8, 12 and 6 at y 3, 6, 9 and 12 on a 16-pixel square. For 0
    // each starts at x 2. For 1 each is centred in 2..13, so the 8-long line starts at 4. For 2
    // each ends at 13, so the 8-long line starts at 6.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    const int lengths[] = {12, 8, 12, 6};
    for (int i = 0; i < 4; ++i) {
        const int length = lengths[i];
        const int left = justification == 0 ? 2 : justification == 1 ? 2 + (12 - length) / 2 : 14 - length;
        painter.drawLine(left, 3 + i * 3, left + length - 1, 3 + i * 3);
    }
    return QIcon(pixmap);
}

// The drawing that shows what the tool's settings make.
class SettingsPreview : public QWidget {
public:
    // tool_ picks the drawing paintEvent makes and never changes; each page that calls preview()
    // gets its own instance.
    SettingsPreview(int tool, QWidget* parent) : QWidget(parent), tool_(tool)
    {
        setObjectName("Preview");
        // The chequer covers every pixel, so Qt need not clear the widget first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Takes a full copy of the settings and the three colours, then schedules a repaint;
    // RefreshPreview calls this after every change.
    void SetState(const ToolSettings& settings, std::uint32_t paint, std::uint32_t fill, std::uint32_t paper,
                  ImageKind kind)
    {
        settings_ = settings;
        kind_ = kind;
        paint_ = paint;
        fill_ = fill;
        paper_ = paper;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PaintBackground(painter);
        // These cases match the pages BuildPage gives a preview; any other tool gets only the
        // background and the frame.
        switch (tool_) {
        case 3:
            PaintReplacer(painter);
            break;
        case 4:
        case 7:
        case 8:
        case 10:
        case 17:
            PaintStamp(painter);
            break;
        case 9:
            PaintSpray(painter);
            break;
        case 11:
            PaintLine(painter);
            break;
        case 12:
        case 13:
        case 14:
            PaintShape(painter);
            break;
        case ToolText:
            PaintText(painter);
            break;
        default:
            break;
        }
        // A drawing may leave a transform, a clip (PaintText sets one) or antialiasing behind, so
        // these are reset before the one-pixel frame is drawn.
        painter.resetTransform();
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // A chequer, so that any colour shows; the eraser and the selective undo paint with the
    // paper colour, mostly light, so theirs is dark.
    void PaintBackground(QPainter& painter)
    {
        // Cells are 6 pixels; since x and y step by 6, (x + y) / 6 equals x/6 + y/6, so the colour
        // flips with each step in either direction. Tools 4 and 17 get the dark pair.
        constexpr int cell = 6;
        const bool dark = tool_ == 4 || tool_ == 17;
        const QColor one = dark ? QColor(64, 64, 64) : QColor(Qt::white);
        const QColor two = dark ? QColor(96, 96, 96) : QColor(204, 204, 204);
        for (int y = 0; y < height(); y += cell)
            for (int x = 0; x < width(); x += cell)
                painter.fillRect(x, y, cell, cell, ((x + y) / cell) % 2 ? two : one);
    }

    // Opacity serves as the alpha of the colours the spray, line, shape and text drawings use; the
    // stamp and replacer drawings don't use it.
    QColor Alpha(std::uint32_t colour) const { return ColourOf(colour, settings_.opacity); }

    // The tool's own stamp, its grey values the cover of the colour the tool paints with.
    void PaintStamp(QPainter& painter)
    {
        // The stamp is built from the shown settings and the task's image kind; a failed info
        // query or a buffer that is not 8 bits deep leaves only the background.
        const ImageBuffer stamp = BuildToolStamp(settings_, tool_, kind_);
        std::int32_t w = 0, h = 0;
        int depth = 0;
        if (!GetImageBufferInfo(stamp, &w, &h, &depth, nullptr) || depth != 8)
            return;
        // Tools for which FreehandColourSlot returns 4 paint with the paper colour, the others
        // with the paint colour.
        const QColor colour = ColourOf(FreehandColourSlot(tool_) == 4 ? paper_ : paint_);
        QImage image(w, h, QImage::Format_ARGB32);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                QColor c = colour;
                // Each stamp byte becomes the colour's alpha, so 0 leaves the chequer showing and
                // 255 covers it.
                c.setAlpha(static_cast<int>(GetImagePixel(stamp.Data(), x, y)));
                image.setPixelColor(x, y, c);
            }
        // Larger stamps are shown smaller rather than cut.
        const QSize room = size() - QSize(4, 4);
        // The room keeps 2 pixels clear on each side for the frame. Scaling keeps the proportions,
        // so an 80 by 40 stamp in a room 60 wide and 100 high becomes 60 by 30.
        if (image.width() > room.width() || image.height() > room.height())
            image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centred by splitting the leftover width and height evenly.
        painter.drawImage(QPoint((width() - image.width()) / 2, (height() - image.height()) / 2), image);
    }

    void PaintSpray(QPainter& painter)
    {
        const int size = settings_.spraySize;
        // Twelve dots per flow step, so flow 5 draws 60 dots.
        const int dots = settings_.sprayFlow * 12;
        // A fixed seed gives the same pseudo-random sequence on every repaint, so the same size
        // and flow always draw the same dots.
        std::uint32_t state = 1;
        auto next = [&state] {
            // A linear congruential step; the result takes bits 16..30, a number from 0 to 32767.
            state = state * 214013u + 2531011u;
            return static_cast<int>((state >> 16) & 0x7FFF);
        };
        painter.setPen(Alpha(paint_));
        const QPoint centre = rect().center();
        const int radius = size / 2;
        // Offsets come from a square of side size around the centre, and those outside the circle
        // are rejected without counting, so exactly dots points land inside. With size 10 the
        // radius is 5, and dx and dy range from -5 to 4.
        for (int i = 0; i < dots;) {
            const int dx = next() % size - radius;
            const int dy = next() % size - radius;
            if (dx * dx + dy * dy > radius * radius)
                continue;
            painter.drawPoint(centre + QPoint(dx, dy));
            ++i;
        }
    }

    void PaintReplacer(QPainter& painter)
    {
        const int size = settings_.replacerSize;
        // A square of replacerSize pixels centred in the preview, filled with the paint colour
        // that replaced pixels receive.
        const QRect box(rect().center() - QPoint(size / 2, size / 2), QSize(size, size));
        painter.fillRect(box, ColourOf(paint_));
        // XOR with 0xFFFFFF inverts each channel of the paper colour so the edge stands out from
        // it: white paper gives a black edge.
        painter.setPen(ColourOf(paper_ ^ 0xFFFFFF));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }

    // The start or end cap of the preview line at 'end', pointing along 'direction'.
    static void AddCap(QPainterPath& path, int cap, QPointF end, QPointF direction, double width)
    {
        // normal is direction turned a quarter turn, and direction points away from the line, so
        // caps grow outward. Cap 1 adds a half-width square beyond the end, cap 2 a disc of half
        // the width, cap 3 a triangle whose tip lies half a width out, and caps 4 and 5 a diamond
        // and an arrow head sized by anchor. Other values add nothing.
        const QPointF normal(-direction.y(), direction.x());
        const double half = width / 2;
        // For a 2-pixel line anchor is 4, so a diamond spans 8 pixels between opposite points;
        // from a width of 4 up, anchor equals the width.
        const double anchor = std::max(width, 4.0);  // anchor caps stand out from thin lines
        switch (cap) {
        case 1:
            path.addPolygon(QPolygonF({end + normal * half, end + normal * half + direction * half,
                                       end - normal * half + direction * half, end - normal * half}));
            break;
        case 2:
            path.addEllipse(end, half, half);
            break;
        case 3:
            path.addPolygon(QPolygonF({end + normal * half, end + direction * half, end - normal * half}));
            break;
        case 4:
            path.addPolygon(QPolygonF({end + direction * anchor, end + normal * anchor, end - direction * anchor,
                                       end - normal * anchor}));
            break;
        case 5:
            path.addPolygon(QPolygonF({end + direction * anchor, end - direction * anchor + normal * anchor,
                                       end - direction * anchor - normal * anchor}));
            break;
        default:
            break;
        }
        path.closeSubpath();
    }

    void PaintLine(QPainter& painter)
    {
        // A thickness below 1 still draws a 1-pixel line. The margin leaves room for the largest
        // cap: thickness 10 gives 24, and thin lines keep 12.
        const double width = std::max(settings_.lineThickness, 1);
        const double margin = std::max(12.0, width * 2 + 4);
        // The line runs from the lower left to the upper right of the preview.
        const QPointF start(margin, height() - margin);
        const QPointF end(this->width() - margin, margin);
        const QPointF along = end - start;
        // A unit vector along the line, which AddCap scales by half-widths and anchors.
        const QPointF unit = along / std::hypot(along.x(), along.y());
        painter.setRenderHint(QPainter::Antialiasing, settings_.antialias != 0);
        // Flat ends stop the line exactly at start and end, which leaves the shape of each end to
        // the cap paths.
        painter.setPen(QPen(Alpha(paint_), width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(start, end);
        QPainterPath caps;
        // Winding fill keeps any overlap inside the caps path filled instead of leaving a hole.
        caps.setFillRule(Qt::WindingFill);
        AddCap(caps, settings_.lineStartCap, start, -unit, width);
        AddCap(caps, settings_.lineEndCap, end, unit, width);
        painter.setPen(Qt::NoPen);
        // The caps take the line's colour and opacity, with no outline.
        painter.fillPath(caps, Alpha(paint_));
    }

    QPainterPath ShapePath(const QRect& box) const
    {
        QPainterPath path;
        if (tool_ == 12) {
            // Roundness is a percentage where 100 makes the corner radius half the shorter side;
            // an 80 by 60 box at 50 gets a radius of 60 * 50 / 200 = 15.
            const double radius = std::min(box.width(), box.height()) * settings_.rectangleRoundness / 200.0;
            path.addRoundedRect(box, radius, radius);
        } else if (tool_ == 13 && settings_.ellipseShape != 0) {
            // Ellipse shapes other than 0 come as vertex lists relative to the box's top left and
            // are shifted into place.
            const std::vector<QPoint> points = EllipseShapeVertices(settings_.ellipseShape, box.width(), box.height());
            QPolygonF polygon;
            for (const QPoint& p : points)
                polygon << QPointF(p + box.topLeft());
            path.addPolygon(polygon);
            path.closeSubpath();
        } else if (tool_ == 13) {
            path.addEllipse(box);
        } else {
            // The remaining tool, 14, gets a fixed irregular hexagon given in fractions of the box
            // and scaled to it.
            const double w = box.width(), h = box.height();
            QPolygonF polygon({{0.1, 0.2}, {0.55, 0.0}, {1.0, 0.35}, {0.75, 1.0}, {0.3, 0.8}, {0.0, 0.95}});
            for (QPointF& p : polygon)
                p = QPointF(box.left() + p.x() * w, box.top() + p.y() * h);
            path.addPolygon(polygon);
            path.closeSubpath();
        }
        return path;
    }

    void PaintShape(QPainter& painter)
    {
        const int thickness = settings_.lineThickness;
        // Half the pen width plus 4 keeps thick outlines inside the widget, with at least 8:
        // thickness 20 gives 14.
        const int margin = std::max(8, thickness / 2 + 4);
        // The extra 4 pixels on the right and bottom leave room for the shadow, which is drawn 4
        // pixels down and to the right.
        QRect box = rect().adjusted(margin, margin, -margin - 4, -margin - 4);
        // For the shapes EllipseShapeIsRegular accepts, the box becomes the largest centred
        // square, so the preview is not stretched.
        if (tool_ == 13 && EllipseShapeIsRegular(settings_.ellipseShape)) {
            const int side = std::min(box.width(), box.height());
            box = QRect(box.center() - QPoint(side / 2, side / 2), QSize(side, side));
        }
        const QPainterPath path = ShapePath(box);
        painter.setRenderHint(QPainter::Antialiasing, settings_.antialias != 0);
        // The shadow is the same path in the configured shadow colour at alpha 160, drawn first so
        // the shape covers it.
        if (settings_.shadow) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ColourOf(Config.ShadowColor, 160));
            painter.drawPath(path.translated(4, 4));
        }
        const int mode = settings_.solidFillMode;
        // Fill modes follow the radio values: 1 is hollow, 2 the paper colour, and any other value
        // the fill colour.
        painter.setBrush(mode == 1 ? QBrush(Qt::NoBrush) : QBrush(Alpha(mode == 2 ? paper_ : fill_)));
        // A thickness of 0 draws the fill alone; square caps and mitred joins keep the rectangle's
        // corners sharp.
        if (thickness > 0)
            painter.setPen(QPen(Alpha(paint_), thickness, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        else
            painter.setPen(Qt::NoPen);
        painter.drawPath(path);
    }

    void PaintText(QPainter& painter)
    {
        QFont font(settings_.fontName);
        font.setBold(settings_.textBold != 0);
        font.setItalic(settings_.textItalic != 0);
        font.setUnderline(settings_.textUnderline != 0);
        // The size is kept between 4 pixels and the preview height less 12, so a 48-pixel preview
        // shows text of at most 36 pixels.
        font.setPixelSize(std::clamp(settings_.textSize, 4, height() - 12));
        // Character spacing is a percentage of the normal spacing, so 100 leaves it unchanged.
        font.setLetterSpacing(QFont::PercentageSpacing, settings_.characterSpacing);
        const QString sample = Config.TextFontExampleString.isEmpty() ? QStringLiteral("AaBbCc")
                                                                      : Config.TextFontExampleString;
        const QFontMetricsF metrics(font);
        const double advance = metrics.horizontalAdvance(sample);
        const double room = width() - 12;
        const int justification = settings_.textJustification;
        // Justification 0 starts at the 6-pixel margin, 1 centres the sample in the room and 2
        // ends it at the right margin. A sample wider than the room starts left of the margin when
        // centred or right-aligned.
        const double left = justification == 0 ? 6 : justification == 1 ? 6 + (room - advance) / 2 : 6 + room - advance;
        // Sets the middle between ascent and descent at the vertical centre of the preview.
        const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2;

        QPainterPath path;
        path.addText(QPointF(left, baseline), font, sample);
        // Text larger than the preview is cut off inside the frame.
        painter.setClipRect(rect().adjusted(1, 1, -1, -1));
        painter.setRenderHint(QPainter::Antialiasing, settings_.antialias != 0);
        const bool outline = settings_.textOutlineUse != 0;
        // With neither fill nor outline chosen, the text is still filled, so the sample never
        // vanishes.
        const bool fill = settings_.textFillUse != 0 || !outline;
        if (settings_.shadow)
            painter.fillPath(path.translated(3, 3), ColourOf(Config.ShadowColor, 160));
        if (fill)
            painter.fillPath(path, Alpha(fill_));
        // The pen is centred on the glyph edges, so a width of twice the outline size puts
        // outlineSize pixels outside each letter. Because it is drawn after the fill, the inner
        // half covers the fill's edge.
        if (outline)
            painter.strokePath(path, QPen(Alpha(paint_), 2 * settings_.textOutlineSize, Qt::SolidLine,
                                          Qt::RoundCap, Qt::RoundJoin));
    }

    int tool_;
    ToolSettings settings_;
    // Colours until the first SetState: black paint, mid-grey fill and white paper.
    std::uint32_t paint_ = 0, fill_ = 0x808080, paper_ = 0xFFFFFF;
    ImageKind kind_ = KindTrueColour;
};

// The kind of control a Binding holds, which LoadPage and Page::Find switch on. Radio and Justify
// use the binding's button group, and Slider uses its readout.
enum class Bind {
    Slider,
    Spin,
    Check,
    Radio,
    Combo,
    Flag,
    Justify,
    ToleranceValue,
    Identical,
    Font,
};

// While Identical is on, these three channels take their value from the Value field instead of
// their own spins.
bool IsToleranceChannel(SettingId id)
{
    return id == SettingId::RedTolerance || id == SettingId::GreenTolerance || id == SettingId::BlueTolerance;
}

// After a click on the text page the typing goes on in the text box.
void ReturnToTextBox(QMainWindow* frame, TamskPaintTask* task)
{
    // Only an overlay widget with this object name counts as the text box; other overlays, or no
    // task or frame, leave the focus where it is.
    auto* box = task ? qobject_cast<QWidget*>(task->Task().overlay.data()) : nullptr;
    if (!frame || !box || box->objectName() != QLatin1String("TamskPaintText"))
        return;
    // The frame's window is activated first, so the focus moves out of this floating window to the
    // text box.
    frame->activateWindow();
    box->setFocus(Qt::OtherFocusReason);
}

} // namespace

// One control of a page, tied to one setting. group is set for radio groups and justification;
// readout and readoutBias are set only for sliders, whose readout shows the value plus the bias.
struct TamskPaintSettings::Binding {
    Bind kind;
    SettingId setting;
    QWidget* control;
    QButtonGroup* group = nullptr;
    QLabel* readout = nullptr;
    int readoutBias = 0;
};

// The controls of one tool. preview stays null on pages without one, which RefreshPreview checks.
struct TamskPaintSettings::Page {
    QWidget* widget = nullptr;
    SettingsPreview* preview = nullptr;
    std::vector<Binding> bindings;

    // Returns the first binding of the kind, or null; a page holds at most one tolerance Value
    // binding and one font binding.
    const Binding* Find(Bind kind) const
    {
        for (const Binding& b : bindings)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }
};

TamskPaintSettings::TamskPaintSettings(QMainWindow* frame) : FloatingWindow(frame, "Tool Settings"), frame_(frame)
{
    setObjectName("TamskPaintSettings");
    SetTitle("Tool Settings");
    // Set before the pages are built, so every control created there inherits the 11-pixel font.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    // The body is fixed to the client size that every page fills.
    Body()->setFixedSize(ClientWidth, ClientHeight);
    setMinimumSize(ClientWidth, ClientHeight);

    // Every page is built now and hidden; ShowTool only switches which one is visible.
    for (int tool = 0; tool < ToolTotal; ++tool)
        BuildPage(tool);

    menuButton_ = new QToolButton(Body());
    menuButton_->setObjectName("MenuButton");
    menuButton_->setArrowType(Qt::DownArrow);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setAutoRaise(true);
    auto* menu = new QMenu(menuButton_);
    connect(menu->addAction("&Open..."), &QAction::triggered, this, &TamskPaintSettings::AskOpen);
    connect(menu->addAction("&Save as..."), &QAction::triggered, this, &TamskPaintSettings::AskSave);
    menuButton_->setMenu(menu);
    // Hidden until ShowTool shows a tool that has a file layout.
    menuButton_->hide();

    // The controls follow the task window the user works in.
    if (auto* paint = qobject_cast<TamskPaint*>(frame))
        connect(paint->Workspace(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
            // Re-showing the current tool copies the newly active task's settings into the
            // controls; a null sub-window, or no tool shown yet, is ignored.
            if (sub && tool_ >= 0)
                ShowTool(tool_);
        });

    // Posted rather than called, so SetUp runs from the event loop after construction; wParam 1
    // makes event() choose SetUp.
    PostWindowMessage(this, MsgStart, 1, 0);
}

TamskPaintSettings::~TamskPaintSettings() = default;

void TamskPaintSettings::BuildPage(int tool)
{
    // Each page is a hidden widget covering the whole body. The helper lambdas below add a control
    // to it, record a Binding in p and connect the control's user signal to Change.
    auto page = std::make_unique<Page>();
    QWidget* w = new QWidget(Body());
    w->setObjectName(QString("Page%1").arg(tool));
    w->setGeometry(0, 0, ClientWidth, ClientHeight);
    w->hide();
    page->widget = w;
    Page& p = *page;

    // A label in w or in the given parent, vertically centred.
    auto label = [&](const QString& text, QRect r, QWidget* parent = nullptr, Qt::Alignment align = Qt::AlignLeft) {
        auto* l = new QLabel(text, parent ? parent : w);
        l->setGeometry(r);
        l->setAlignment(align | Qt::AlignVCenter);
        return l;
    };
    // A word-wrapped, top-aligned label for help and hints.
    auto text = [&](const QString& content, QRect r) {
        auto* l = new QLabel(content, w);
        l->setGeometry(r);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    // A vertical track bar with the low end at the top, its labels and a readout below.
    auto slider = [&](SettingId id, int x, int width, int tick, const QString& top, const QString& bottom,
                      const char* name, int bias = 0) {
        // The slider uses the setting's own range; the inverted appearance puts the minimum at the
        // top, and the tick interval is also the page step.
        const ToolSettingField& field = SettingField(id);
        label(top, QRect(x, 2, width, 14), w, Qt::AlignHCenter);
        auto* s = new QSlider(Qt::Vertical, w);
        s->setObjectName(name);
        s->setRange(field.low, field.high);
        s->setTickInterval(tick);
        s->setTickPosition(QSlider::TicksBothSides);
        s->setInvertedAppearance(true);
        s->setInvertedControls(true);
        s->setPageStep(tick);
        // With no bottom label the track runs 170 pixels; with one it stops at 152, leaving room
        // for the label at y 172.
        s->setGeometry(x + (width - 28) / 2, 18, 28, bottom.isEmpty() ? 170 : 152);
        if (!bottom.isEmpty())
            label(bottom, QRect(x, 172, width, 14), w, Qt::AlignHCenter);
        auto* readout = label(QString(), QRect(x + 2, 192, width - 4, 18), w, Qt::AlignHCenter);
        readout->setObjectName(QString(name) + "Readout");
        readout->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        p.bindings.push_back({Bind::Slider, id, s, nullptr, readout, bias});
        // The readout and Change follow every value change, including each step of a drag.
        connect(s, &QSlider::valueChanged, this, [this, id, readout, bias](int v) {
            readout->setText(QString::number(v + bias));
            Change(id, v);
        });
        return s;
    };
    auto spin = [&](SettingId id, const QString& caption, QRect labelRect, QRect spinRect, const char* name,
                    int stepLow = -1, int stepHigh = -1, QWidget* parent = nullptr) {
        const ToolSettingField& field = SettingField(id);
        QWidget* owner = parent ? parent : w;
        // A stepLow or stepHigh of -1 lets the arrows use the setting's full range; the replacer
        // page passes 16..64.
        auto* s = new SettingSpin(owner, stepLow >= 0 ? stepLow : field.low, stepHigh >= 0 ? stepHigh : field.high);
        s->setObjectName(name);
        s->setGeometry(spinRect);
        label(caption, labelRect, owner)->setBuddy(s);
        p.bindings.push_back({Bind::Spin, id, s});
        connect(s, &QSpinBox::valueChanged, this, [this, id](int v) {
            // While Identical is on, the channel spins are disabled and driven only through the
            // Value field, so their own changes are ignored.
            if (IsToleranceChannel(id) && Config.ColorToleranceIdentical)
                return;
            Change(id, v);
        });
        // Once the typing ends the field shows what was stored.
        connect(s, &QSpinBox::editingFinished, s, [s, id] {
            // For a range of 1..100, typing 250 makes Change store 100, and on leaving the field
            // the display becomes 100. The blocker keeps this correction from calling Change a
            // second time.
            const ToolSettingField& f = SettingField(id);
            if (s->value() < f.low || s->value() > f.high) {
                const QSignalBlocker block(s);
                s->setValue(std::clamp(s->value(), f.low, f.high));
            }
        });
        return s;
    };
    auto check = [&](SettingId id, const QString& caption, QRect r, const char* name) {
        auto* c = new QCheckBox(caption, w);
        c->setObjectName(name);
        c->setGeometry(r);
        p.bindings.push_back({Bind::Check, id, c});
        // clicked fires only on a user action, so a checked state set by LoadPage never reaches
        // Change.
        connect(c, &QCheckBox::clicked, this, [this, id](bool on) { Change(id, on ? 1 : 0); });
        return c;
    };
    auto radios = [&](SettingId id, const QString& title, QRect r,
                      std::initializer_list<std::tuple<const char*, int, const char*>> buttons) {
        auto* box = new QGroupBox(title, w);
        box->setGeometry(r);
        auto* group = new QButtonGroup(box);
        int y = 16;
        for (const auto& [caption, value, name] : buttons) {
            auto* radio = new QRadioButton(caption, box);
            radio->setObjectName(name);
            radio->setGeometry(8, y, r.width() - 12, 18);
            // The button id is the setting value, so idClicked passes it straight to Change and
            // LoadPage finds the button by value.
            group->addButton(radio, value);
            y += 19;
        }
        p.bindings.push_back({Bind::Radio, id, box, group});
        connect(group, &QButtonGroup::idClicked, this, [this, id](int value) { Change(id, value); });
        return box;
    };
    auto combo = [&](SettingId id, const QString& caption, QRect labelRect, QRect comboRect, const QStringList& items,
                     const char* name, QWidget* parent = nullptr) {
        QWidget* owner = parent ? parent : w;
        auto* c = new QComboBox(owner);
        c->setObjectName(name);
        c->addItems(items);
        c->setGeometry(comboRect);
        // Every item shows at once, without scrolling.
        c->setMaxVisibleItems(items.size());
        label(caption, labelRect, owner)->setBuddy(c);
        p.bindings.push_back({Bind::Combo, id, c});
        // activated fires only for a user choice, and the index is the value stored.
        connect(c, &QComboBox::activated, this, [this, id](int index) { Change(id, index); });
        return c;
    };
    auto toleranceGroup = [&](QPoint at) {
        auto* box = new QGroupBox("Color tolerance", w);
        box->setGeometry(QRect(at, QSize(112, 130)));
        // The three channel spins sit inside the group box, with the arrows covering each
        // setting's full range.
        spin(SettingId::RedTolerance, "Red:", QRect(6, 16, 42, 20), QRect(50, 16, 56, 20), "Red", -1, -1, box);
        spin(SettingId::GreenTolerance, "Green:", QRect(6, 38, 42, 20), QRect(50, 38, 56, 20), "Green", -1, -1, box);
        spin(SettingId::BlueTolerance, "Blue:", QRect(6, 60, 42, 20), QRect(50, 60, 56, 20), "Blue", -1, -1, box);
        // The Value field has no setting of its own: its arrows step through 0..255, and LoadPage
        // fills it with the average of the three channels.
        auto* value = new SettingSpin(box, 0, 255);
        value->setObjectName("Value");
        value->setGeometry(50, 82, 56, 20);
        label("Value:", QRect(6, 82, 42, 20), box)->setBuddy(value);
        p.bindings.push_back({Bind::ToleranceValue, SettingId::RedTolerance, value});
        // Ignored while Identical is off; otherwise one value sets all three channels, each
        // through Change, so the task and the overlay follow.
        connect(value, &QSpinBox::valueChanged, this, [this](int v) {
            if (!Config.ColorToleranceIdentical)
                return;
            Change(SettingId::RedTolerance, v);
            Change(SettingId::GreenTolerance, v);
            Change(SettingId::BlueTolerance, v);
        });
        connect(value, &QSpinBox::editingFinished, value, [value] {
            // A typed value above 255 is cut to 255 when editing ends, with signals blocked so no
            // second Change is sent.
            if (value->value() > 255) {
                const QSignalBlocker block(value);
                value->setValue(255);
            }
        });
        auto* identical = new QCheckBox("Identical", box);
        identical->setObjectName("Identical");
        identical->setGeometry(6, 106, 100, 18);
        p.bindings.push_back({Bind::Identical, SettingId::Opacity, identical});
        connect(identical, &QCheckBox::clicked, this, [this, tool](bool on) {
            // Application-wide: it holds for every task window.
            Config.ColorToleranceIdentical = on ? 1 : 0;
            // Only this page's fields are re-enabled here; other pages catch up when LoadPage next
            // runs UpdateToleranceFields for them.
            UpdateToleranceFields(*pages_[static_cast<std::size_t>(tool)]);
        });
    };
    auto preview = [&](QRect r) {
        // The preview is built for this tool, so its paintEvent picks the matching drawing.
        p.preview = new SettingsPreview(tool, w);
        p.preview->setGeometry(r);
    };

    // Every tool except the eyedropper and zoom starts with the opacity slider at x 2, and most
    // other controls start at x 50, to its right.
    if (tool != ToolEyedropper && tool != ToolZoom)
        slider(SettingId::Opacity, 2, 44, 16, "Trans.", "Opaque", "Opacity");

    // Radio buttons: caption, value, name.
    const std::initializer_list<std::tuple<const char*, int, const char*>> shapeRadios = {
        {"Round", 0, "ShapeRound"}, {"Square", 1, "ShapeSquare"}};
    // The type radios list Hard first, though Hard stores 1 and Soft 0. The fill radios store 1
    // for Hollow, 0 for the fill colour and 2 for the paper colour, the values PaintShape reads.
    const std::initializer_list<std::tuple<const char*, int, const char*>> typeRadios = {
        {"Hard", 1, "TypeHard"}, {"Soft", 0, "TypeSoft"}};
    const std::initializer_list<std::tuple<const char*, int, const char*>> fillRadios = {
        {"Hollow", 1, "FillHollow"}, {"Fill color", 0, "FillFill"}, {"Paper color", 2, "FillPaper"}};

    // Tools 0, 1, 2, 3 and 15 each carry the colour tolerance group; only 0 and 1 add the
    // transparency radios.
    switch (tool) {
    case 0:
    case 1:
        toleranceGroup(QPoint(50, 2));
        radios(SettingId::PasteMode, "Transparency", QRect(166, 2, 90, 78),
               {{"None", 0, "PasteNone"}, {"Exact", 1, "PasteExact"}, {"Tolerance", 2, "PasteTolerance"}});
        break;
    case 2:
        toleranceGroup(QPoint(50, 2));
        break;
    case 15:
        toleranceGroup(QPoint(50, 2));
        check(SettingId::Antialias, "Antialias", QRect(168, 8, 88, 18), "Antialias");
        break;
    case 3:
        toleranceGroup(QPoint(50, 2));
        // Any size from 4 may be typed; the arrows keep to 16 and up.
        spin(SettingId::ReplacerSize, "Size:", QRect(166, 4, 32, 20), QRect(198, 4, 58, 20), "Size", 16, 64);
        radios(SettingId::ReplacerMatch, "Match", QRect(166, 28, 90, 58),
               {{"Exact", 0, "MatchExact"}, {"Tolerance", 1, "MatchTolerance"}});
        preview(QRect(166, 90, 90, 90));
        text("Replace pixels of the paper color with the paint color.", QRect(50, 136, 112, 76));
        break;
    case 4:
    case 8:
    case 17: {
        // Tools 4, 8 and 17 share one layout, and these choose the eraser, brush or undo settings
        // for it.
        const SettingId size = tool == 4 ? SettingId::EraserSize : tool == 8 ? SettingId::BrushSize : SettingId::UndoSize;
        const SettingId shape = tool == 4 ? SettingId::EraserShape : tool == 8 ? SettingId::BrushShape : SettingId::UndoShape;
        const SettingId type = tool == 4 ? SettingId::EraserType : tool == 8 ? SettingId::BrushType : SettingId::UndoType;
        const SettingId soft =
            tool == 4 ? SettingId::EraserSoftness : tool == 8 ? SettingId::BrushSoftness : SettingId::UndoSoftness;
        radios(shape, "Shape", QRect(50, 2, 80, 58), shapeRadios);
        radios(type, "Type", QRect(50, 62, 80, 58), typeRadios);
        spin(size, "Size:", QRect(50, 126, 32, 20), QRect(82, 126, 48, 20), "Size");
        slider(soft, 134, 36, 9, "Soft", QString(), "Soft");
        preview(QRect(172, 2, 86, 118));
        break;
    }
    case 7:
        radios(SettingId::PenShape, "Shape", QRect(50, 2, 80, 58), shapeRadios);
        spin(SettingId::PenSize, "Size:", QRect(50, 66, 32, 20), QRect(82, 66, 48, 20), "Size");
        preview(QRect(50, 92, 80, 100));
        slider(SettingId::PenAngle, 134, 36, 36, "Angle", QString(), "Angle");
        slider(SettingId::PenFlatness, 172, 36, 6, "Flat", QString(), "Flat");
        break;
    case 9:
        spin(SettingId::SpraySize, "Size:", QRect(50, 4, 32, 20), QRect(82, 4, 48, 20), "Size");
        preview(QRect(50, 30, 80, 80));
        slider(SettingId::SprayFlow, 134, 36, 1, "Flow", QString(), "Flow");
        break;
    case 10:
        radios(SettingId::AirbrushShape, "Shape", QRect(50, 2, 80, 58), shapeRadios);
        spin(SettingId::AirbrushSize, "Size:", QRect(50, 66, 32, 20), QRect(82, 66, 48, 20), "Size");
        preview(QRect(50, 92, 80, 100));
        slider(SettingId::AirbrushSoftness, 134, 36, 9, "Soft", QString(), "Soft");
        slider(SettingId::AirbrushFlow, 172, 36, 9, "Flow", QString(), "Flow");
        break;
    case 11: {
        check(SettingId::Antialias, "Antialias", QRect(50, 2, 110, 18), "Antialias");
        spin(SettingId::LineThickness, "Thickness:", QRect(50, 24, 62, 20), QRect(112, 24, 48, 20), "Thickness");
        auto* caps = new QGroupBox("Line caps", w);
        caps->setGeometry(50, 48, 128, 66);
        QStringList capNames;
        // The cap list is built in CapNames order, so the index the user picks is the cap number
        // AddCap draws.
        for (const char* name : CapNames)
            capNames << name;
        combo(SettingId::LineStartCap, "Start:", QRect(6, 16, 34, 20), QRect(40, 16, 84, 20), capNames, "StartCap",
              caps);
        combo(SettingId::LineEndCap, "End:", QRect(6, 40, 34, 20), QRect(40, 40, 84, 20), capNames, "EndCap", caps);
        preview(QRect(182, 2, 74, 112));
        text(LineHint, QRect(50, 120, 186, 64));
        break;
    }
    case 12:
        check(SettingId::Antialias, "Antialias", QRect(50, 2, 110, 18), "Antialias");
        radios(SettingId::SolidFillMode, "Fill", QRect(50, 22, 100, 78), fillRadios);
        spin(SettingId::LineThickness, "Thickness:", QRect(50, 104, 62, 20), QRect(112, 104, 48, 20), "Thickness");
        spin(SettingId::RectangleRoundness, "Round %:", QRect(50, 126, 62, 20), QRect(112, 126, 48, 20), "Round");
        check(SettingId::Shadow, "Shadow", QRect(50, 148, 110, 18), "Shadow");
        preview(QRect(164, 22, 92, 100));
        text("Hold down the Ctrl key to draw a perfect square.", QRect(50, 170, 186, 42));
        break;
    case 13: {
        check(SettingId::Antialias, "Antialias", QRect(50, 2, 110, 18), "Antialias");
        radios(SettingId::SolidFillMode, "Fill", QRect(50, 22, 100, 78), fillRadios);
        spin(SettingId::LineThickness, "Thickness:", QRect(50, 104, 62, 20), QRect(112, 104, 48, 20), "Thickness");
        QStringList shapes;
        // The names fill the list in order, so index 0 stores shape 0, the plain ellipse of
        // ShapePath.
        for (const char* name : EllipseShapeNames)
            shapes << name;
        combo(SettingId::EllipseShape, "Shape:", QRect(50, 126, 40, 20), QRect(90, 126, 116, 20), shapes, "Shape");
        check(SettingId::Shadow, "Shadow", QRect(50, 148, 110, 18), "Shadow");
        preview(QRect(164, 2, 92, 120));
        text("Hold down the Ctrl key to draw a perfect circle.", QRect(50, 170, 186, 42));
        break;
    }
    case 14:
        check(SettingId::Antialias, "Antialias", QRect(50, 2, 110, 18), "Antialias");
        spin(SettingId::LineThickness, "Thickness:", QRect(50, 22, 62, 20), QRect(112, 22, 48, 20), "Thickness");
        radios(SettingId::SolidFillMode, "Fill", QRect(50, 46, 100, 78), fillRadios);
        check(SettingId::Shadow, "Shadow", QRect(50, 128, 110, 18), "Shadow");
        preview(QRect(164, 22, 92, 100));
        text(LineHint, QRect(50, 150, 186, 62));
        break;
    case ToolText: {
        auto* fonts = new QComboBox(w);
        fonts->setObjectName("Font");
        fonts->setGeometry(50, 2, 186, 22);
        // The font binding has no numeric setting: SetUp and LoadPage use its combo box directly,
        // and ChangeFont stores the family name.
        p.bindings.push_back({Bind::Font, SettingId::Opacity, fonts});
        // activated passes an index, and the family is read from the item text at that index.
        connect(fonts, &QComboBox::activated, this, [this, fonts](int index) { ChangeFont(fonts->itemText(index)); });
        spin(SettingId::TextSize, "Size:", QRect(50, 28, 32, 20), QRect(82, 28, 52, 20), "FontSize");

        // A 22-pixel checkable tool button on the row at y 52, showing its caption when no icon is
        // given.
        auto toggle = [&](int x, const char* name, const QString& caption, const QIcon& icon) {
            auto* b = new QToolButton(w);
            b->setObjectName(name);
            b->setCheckable(true);
            b->setAutoRaise(true);
            b->setGeometry(x, 52, 22, 22);
            if (icon.isNull())
                b->setText(caption);
            else
                b->setIcon(icon);
            b->setToolTip(QString(name));
            return b;
        };
        const struct {
            int x;
            const char* name;
            const char* caption;
            SettingId id;
        } flags[] = {{50, "Bold", "B", SettingId::TextBold},
                     {72, "Italic", "I", SettingId::TextItalic},
                     {94, "Underline", "U", SettingId::TextUnderline}};
        for (const auto& f : flags) {
            QToolButton* b = toggle(f.x, f.name, f.caption, QIcon());
            QFont face = b->font();
            face.setBold(f.id == SettingId::TextBold);
            face.setItalic(f.id == SettingId::TextItalic);
            face.setUnderline(f.id == SettingId::TextUnderline);
            b->setFont(face);
            p.bindings.push_back({Bind::Flag, f.id, b});
            const SettingId id = f.id;
            connect(b, &QToolButton::clicked, this, [this, id](bool on) { Change(id, on ? 1 : 0); });
        }
        // The three justification buttons form a group whose ids 0..2 are the TextJustification
        // values.
        auto* justify = new QButtonGroup(w);
        const char* names[] = {"Left", "Centre", "Right"};
        for (int j = 0; j < 3; ++j)
            justify->addButton(toggle(126 + 22 * j, names[j], QString(), JustificationIcon(j)), j);
        // The binding's control is the Left button; LoadPage checks whichever button has the
        // setting's value as its id.
        p.bindings.push_back({Bind::Justify, SettingId::TextJustification, justify->button(0), justify});
        connect(justify, &QButtonGroup::idClicked, this,
                [this](int j) { Change(SettingId::TextJustification, j); });

        check(SettingId::Antialias, "Antialias", QRect(50, 78, 96, 18), "Antialias");
        check(SettingId::Shadow, "Shadow", QRect(156, 78, 96, 18), "Shadow");
        spin(SettingId::CharacterSpacing, "Char %:", QRect(50, 98, 48, 20), QRect(98, 98, 52, 20), "CharSpace");
        check(SettingId::TextFillUse, "Fill", QRect(156, 99, 96, 18), "Fill");
        spin(SettingId::LineSpacing, "Line %:", QRect(50, 120, 48, 20), QRect(98, 120, 52, 20), "LineSpace");
        check(SettingId::TextOutlineUse, "Outline", QRect(156, 121, 96, 18), "Outline");
        spin(SettingId::TextOutlineSize, "Outline:", QRect(50, 142, 48, 20), QRect(98, 142, 52, 20), "OutlineSize");
        preview(QRect(50, 166, 206, 48));
        // Enter in a spin field (it keeps the focus then, unlike leaving it) returns to the text box.
        for (const Binding& b : p.bindings)
            if (auto* field = qobject_cast<QAbstractSpinBox*>(b.control))
                connect(field, &QAbstractSpinBox::editingFinished, this, [this, field] {
                    // Enter leaves the focus in the field, so focus returns to the text box only
                    // then; when editing ends because the field lost focus, nothing happens.
                    if (field->hasFocus())
                        ReturnToTextBox(frame_, CurrentTask());
                });
        break;
    }
    case ToolEyedropper:
    case ToolZoom: {
        label("There are no settings for this tool", QRect(8, 8, 244, 20));
        // These pages get no bindings, so LoadPage has nothing to fill.
        QLabel* help = text(tool == ToolEyedropper ? EyedropperHelp : ZoomHelp, QRect(8, 34, 244, 176));
        help->setObjectName("Help");
        break;
    }
    default:
        break;
    }
    // The page is stored at its tool number, which ShowTool, LoadPage and the Identical handler
    // index by.
    pages_[static_cast<std::size_t>(tool)] = std::move(page);
}

bool TamskPaintSettings::event(QEvent* e)
{
    // The posted start message carries wParam 1 for SetUp; any other wParam shows the tool given
    // in lParam.
    switch (static_cast<int>(e->type())) {
    case MsgStart: {
        const auto* message = static_cast<WindowMessage*>(e);
        if (message->wParam == 1)
            SetUp();
        else
            ShowTool(static_cast<int>(message->lParam));
        return true;
    }
    case MsgColourChanged:
        // A colour change redraws only the preview; the controls are left alone.
        RefreshPreview();
        return true;
    case MsgFrameMoved: {
        const auto packed = static_cast<std::uint32_t>(static_cast<WindowMessage*>(e)->lParam);
        // lParam packs the frame's movement, x in the low 16 bits and y in the high 16, each
        // signed. 0xFFFE0005 moves the window 5 right and 2 up, keeping it in the same place
        // relative to the frame.
        move(pos() + QPoint(static_cast<std::int16_t>(packed & 0xFFFF), static_cast<std::int16_t>(packed >> 16)));
        return true;
    }
    default:
        return FloatingWindow::event(e);
    }
}

// Once: every control from the Default keys, and the font list.
void TamskPaintSettings::SetUp()
{
    // Both the start message and ShowTool can reach this, but only the first call fills anything.
    if (setUp_)
        return;
    setUp_ = true;
    // shown_ is seeded before any task is known; ShowTool later replaces it with the task's
    // settings when a task exists.
    SeedToolSettings(shown_);

    Page& text = *pages_[ToolText];
    if (const Binding* b = text.Find(Bind::Font)) {
        auto* fonts = static_cast<QComboBox*>(b->control);
        // Signals are blocked so that clearing and refilling the list cannot call ChangeFont.
        const QSignalBlocker block(fonts);
        fonts->clear();
        const QStringList families = QFontDatabase::families();
        // The configured sample height, capped at 64 and raised to at least 14 pixels.
        const int sampleHeight = std::max(static_cast<int>(std::min<std::uint32_t>(Config.FontListSampleSize, 64)), 14);
        const bool samples = Config.ShowFontNameSamples != 0;
        for (const QString& family : families) {
            fonts->addItem(family);
            if (samples) {
                QFont face(family);
                face.setPixelSize(14);
                // Each family's own face, at 14 pixels, is attached to its item for drawing.
                fonts->setItemData(fonts->count() - 1, face, Qt::FontRole);
            }
        }
        // The row height is the list's text height plus 4, or the sample height when samples are
        // shown.
        int itemHeight = fonts->fontMetrics().height() + 4;
        if (samples) {
            fonts->setItemDelegate(new FontSampleDelegate(sampleHeight, fonts));
            itemHeight = sampleHeight;
        }
        // A configured list height is capped at 4096 and raised to at least 120. A value of 0
        // means 95% of the primary screen's height, or 400 pixels without a screen.
        int listHeight = static_cast<int>(std::min<std::uint32_t>(Config.FontList01Size, 4096));
        if (listHeight > 0) {
            listHeight = std::max(listHeight, 120);
        } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            listHeight = screen->size().height() * 95 / 100;
        } else {
            listHeight = 400;
        }
        // The visible rows are the height divided by the row height, at least 1: 600 pixels of
        // 20-pixel samples show 30 families.
        fonts->setMaxVisibleItems(std::max(1, listHeight / itemHeight));
    }
    // Every page, visible or not, is filled now, so switching tools shows set values even before a
    // task exists.
    for (int tool = 0; tool < ToolTotal; ++tool)
        LoadPage(tool);
}

void TamskPaintSettings::ShowTool(int tool)
{
    // Out-of-range numbers land on the first or last page.
    tool = std::clamp(tool, 0, ToolTotal - 1);
    if (!setUp_)
        SetUp();
    tool_ = tool;
    // Only the chosen page is visible; the others stay built and hidden.
    for (int i = 0; i < ToolTotal; ++i)
        pages_[static_cast<std::size_t>(i)]->widget->setVisible(i == tool);
    // The title's suffix is the string table entry at the tool number's offset from 3900.
    SetTitle("Tool Settings - " + LoadString(3900 + tool));
    // Without a task, shown_ keeps what it held, so the controls show the last settings.
    if (TamskPaintTask* task = CurrentTask())
        shown_ = task->Task().settings;
    LoadPage(tool);

    // The text tool has its controls down to the bottom, so its menu button sits at the top.
    if (ToolFileLayoutOf(tool)) {
        // Placed 18 pixels in from the right edge, at the top for the text page and at the bottom
        // for the others.
        menuButton_->setGeometry(ClientWidth - 18, tool == ToolText ? 2 : ClientHeight - 18, 16, 16);
        menuButton_->show();
        menuButton_->raise();
    } else {
        menuButton_->hide();
    }
}

void TamskPaintSettings::LoadPage(int tool)
{
    Page& page = *pages_[static_cast<std::size_t>(tool)];
    const ToolSettings& s = shown_;
    for (Binding& b : page.bindings) {
        // Blocking each control keeps setValue and setChecked from calling Change, so loading
        // never writes back to the task.
        const QSignalBlocker block(b.control);
        // The value is read through the setting's member pointer; the Value, Identical and Font
        // cases below take their values from elsewhere.
        const int value = s.*SettingField(b.setting).member;
        switch (b.kind) {
        case Bind::Slider:
            static_cast<QSlider*>(b.control)->setValue(value);
            b.readout->setText(QString::number(value + b.readoutBias));
            break;
        case Bind::Spin:
            static_cast<QSpinBox*>(b.control)->setValue(value);
            break;
        case Bind::Check:
        case Bind::Flag:
            static_cast<QAbstractButton*>(b.control)->setChecked(value != 0);
            break;
        case Bind::Radio:
        case Bind::Justify:
            // A value with no matching button id leaves the group's checked button as it was.
            if (QAbstractButton* button = b.group->button(value))
                button->setChecked(true);
            break;
        case Bind::Combo:
            static_cast<QComboBox*>(b.control)->setCurrentIndex(value);
            break;
        case Bind::ToleranceValue:
            // The Value field shows the channel average rounded down: tolerances 10, 20 and 31
            // show 20.
            static_cast<QSpinBox*>(b.control)->setValue((s.redTolerance + s.greenTolerance + s.blueTolerance) / 3);
            break;
        case Bind::Identical:
            static_cast<QCheckBox*>(b.control)->setChecked(Config.ColorToleranceIdentical != 0);
            break;
        case Bind::Font: {
            auto* fonts = static_cast<QComboBox*>(b.control);
            // MatchFixedString compares without regard to case; a family missing from the list
            // gives -1 and an empty selection.
            const int index = fonts->findText(s.fontName, Qt::MatchFixedString);
            fonts->setCurrentIndex(index);
            // A face the system lacks still shows its name.
            fonts->setPlaceholderText(index < 0 ? s.fontName : QString());
            break;
        }
        }
    }
    // The enabled state follows the application-wide Identical flag each time a page loads.
    UpdateToleranceFields(page);
    // Loading a hidden page leaves the visible page's preview alone.
    if (tool == tool_)
        RefreshPreview();
}

void TamskPaintSettings::UpdateToleranceFields(Page& page)
{
    // Exactly one way of entering tolerances is enabled: the Value field when Identical is on, the
    // three channel spins when it is off.
    const bool identical = Config.ColorToleranceIdentical != 0;
    for (const Binding& b : page.bindings) {
        if (b.kind == Bind::ToleranceValue)
            b.control->setEnabled(identical);
        else if (b.kind == Bind::Spin && IsToleranceChannel(b.setting))
            b.control->setEnabled(!identical);
    }
}

void TamskPaintSettings::RefreshPreview()
{
    // Nothing is drawn before the first ShowTool sets tool_, or on a page without a preview.
    if (tool_ < 0)
        return;
    SettingsPreview* preview = pages_[static_cast<std::size_t>(tool_)]->preview;
    if (!preview)
        return;
    std::uint32_t paint = Config.DefaultPaintColour;
    std::uint32_t fill = Config.DefaultFillColour;
    std::uint32_t paper = Config.DefaultPaperColour;
    ImageKind kind = KindTrueColour;
    if (TamskPaintTask* task = CurrentTask()) {
        const TaskData& data = task->Task();
        // Colours come from the current task through TaskColourValue; without a task the
        // configured defaults are used.
        paint = TaskColourValue(data, data.paintColour);
        fill = TaskColourValue(data, data.fillColour);
        paper = TaskColourValue(data, data.paperColour);
        // A task without an image kind still previews as true colour.
        if (data.imageKind != KindNone)
            kind = data.imageKind;
    }
    preview->SetState(shown_, paint, fill, paper, kind);
}

void TamskPaintSettings::Change(SettingId id, int value)
{
    // shown_ is the window's own copy and never touches the Default keys; RefreshPreview and
    // SaveSettingsFile read it.
    StoreToolSetting(shown_, id, value, false);
    RefreshPreview();
    TamskPaintTask* task = CurrentTask();
    if (!task)
        return;
    // The task's copy takes the same value, and the Default keys take it too when
    // Config.UpdateDefaults is set.
    StoreToolSetting(task->Task().settings, id, value, Config.UpdateDefaults != 0);
    // Every setting of the text page shows in the text box at once.
    Notify(task, SettingField(id).notice | (tool_ == ToolText ? unsigned(NoticeFont) : 0u), false);
    // A button click hands the keyboard back; spin fields keep it until Enter.
    if (tool_ == ToolText && (qobject_cast<QAbstractButton*>(sender()) || qobject_cast<QButtonGroup*>(sender())))
        ReturnToTextBox(frame_, task);
}

void TamskPaintSettings::ChangeFont(const QString& family)
{
    // A name StoreFontName refuses changes neither copy and sends nothing.
    if (!StoreFontName(shown_, family, false))
        return;
    RefreshPreview();
    TamskPaintTask* task = CurrentTask();
    if (!task)
        return;
    StoreFontName(task->Task().settings, family, Config.UpdateDefaults != 0);
    // The overlay always gets the font notice, sent at once, and the keyboard goes back to the
    // text box.
    Notify(task, NoticeFont, false);
    ReturnToTextBox(frame_, task);
}

void TamskPaintSettings::Notify(TamskPaintTask* task, unsigned notices, bool post)
{
    // With no overlay, nothing is told.
    QObject* overlay = task->Task().overlay.data();
    if (!overlay)
        return;
    // Each set bit maps to one message, NoticeBrush to MsgBrushChanged and NoticeFont to
    // MsgTextChanged; when both are set, the brush message goes first.
    for (const auto& [bit, number] : {std::pair{unsigned(NoticeBrush), int(MsgBrushChanged)},
                                      std::pair{unsigned(NoticeFont), int(MsgTextChanged)}}) {
        if (!(notices & bit))
            continue;
        if (post)
            PostWindowMessage(overlay, number);
        else
            SendWindowMessage(overlay, number);
    }
}

// Reads the Value field of the shown page, clamped into 0..255, or 0 when no page is shown or the
// page has no tolerance group; saving writes it as the file's Value key.
int TamskPaintSettings::ToleranceFieldValue() const
{
    if (tool_ < 0)
        return 0;
    const Binding* b = pages_[static_cast<std::size_t>(tool_)]->Find(Bind::ToleranceValue);
    return b ? std::clamp(static_cast<QSpinBox*>(b->control)->value(), 0, 255) : 0;
}

bool TamskPaintSettings::OpenSettingsFile(const QString& path)
{
    // Only a tool with a file layout can load a file, and only into an open task.
    if (tool_ < 0 || !ToolFileLayoutOf(tool_))
        return false;
    const std::optional<ToolFileValues> values = ReadToolSettingsFile(path, tool_);
    TamskPaintTask* task = CurrentTask();
    if (!values || !task)
        return false;
    // The file's values go into the task's settings first, and its Identical flag goes straight
    // into the application setting; the window copy and the controls are then rebuilt from the
    // task.
    const unsigned notices = ApplyToolFileValues(tool_, *values, task->Task().settings,
                                                 &Config.ColorToleranceIdentical, Config.UpdateDefaults != 0);
    shown_ = task->Task().settings;
    LoadPage(tool_);
    // The text box takes its new font at once and keeps the typing focus.
    Notify(task, notices, tool_ == ToolText);
    if (tool_ == ToolText)
        if (auto* overlay = qobject_cast<QWidget*>(task->Task().overlay.data()))
            overlay->setFocus();
    return true;
}

bool TamskPaintSettings::SaveSettingsFile(const QString& path)
{
    if (tool_ < 0)
        return false;
    // Saving writes the window's copy with the current Identical flag and Value field, so a file
    // can be saved with no task open.
    return WriteToolSettingsFile(
        path, tool_, ToolFileValuesFromSettings(tool_, shown_, Config.ColorToleranceIdentical != 0, ToleranceFieldValue()));
}

namespace {

// The folder of the last settings file, with its separator.
QString ToolFolder()
{
    // An empty folder stays empty; a non-empty one gets a trailing slash, so a file name can be
    // appended directly, as AskSave does.
    QString folder = Config.OpenToolPath;
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    return folder;
}

void RememberToolFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath() + '/';
    // A folder longer than the configuration text allows is not stored, and the previous one is
    // kept.
    if (folder.size() <= ConfigTextMaximum)
        Config.OpenToolPath = folder;
}

} // namespace

void TamskPaintSettings::AskOpen()
{
    const ToolFileLayout* layout = ToolFileLayoutOf(tool_);
    if (!layout)
        return;
    // The filter reads "<noun> files (*.<extension>)", and Qt's own dialog is used instead of the
    // system one.
    QFileDialog dialog(this, "Open", ToolFolder(), QString("%1 files (*.%2)").arg(layout->noun, layout->extension));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancelling, or accepting with no file, changes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered even if reading the file then fails.
    RememberToolFolder(path);
    OpenSettingsFile(path);
}

void TamskPaintSettings::AskSave()
{
    const ToolFileLayout* layout = ToolFileLayoutOf(tool_);
    if (!layout)
        return;
    // The save dialog starts at "Untitled" with the tool's extension, in the last folder; the
    // default suffix adds the extension to a name typed without one.
    QFileDialog dialog(this, "Save as", ToolFolder() + "Untitled." + layout->extension,
                       QString("%1 files (*.%2)").arg(layout->noun, layout->extension));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(layout->extension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    RememberToolFolder(path);
    SaveSettingsFile(path);
}

TamskPaintTask* TamskPaintSettings::CurrentTask() const
{
    // Prefers the frame the window was built for; if that is not a TamskPaint or is gone,
    // TheFrame() is used.
    auto* frame = qobject_cast<TamskPaint*>(frame_.data());
    if (!frame)
        frame = TheFrame();
    return frame ? frame->CurrentTask() : nullptr;
}

QWidget* TamskPaintSettings::ClientArea() const
{
    if (!frame_)
        return nullptr;
    // Positions are taken relative to the central widget when there is one, otherwise to the frame
    // itself.
    if (QWidget* central = frame_->centralWidget())
        return central;
    return frame_;
}

void TamskPaintSettings::Dock()
{
    // Puts the window's outer right edge on the client area's right edge, at its top.
    if (QWidget* area = ClientArea())
        move(area->mapToGlobal(QPoint(area->width() - frameGeometry().width(), 0)));
}

void TamskPaintSettings::Moved()
{
    QWidget* area = ClientArea();
    if (!area)
        return;
    // Stored relative to the client area, so the place moves with the frame; negative offsets are
    // kept as 0.
    const QPoint relative = pos() - area->mapToGlobal(QPoint(0, 0));
    Config.SettingsLeft = static_cast<std::uint32_t>(std::max(relative.x(), 0));
    Config.SettingsTop = static_cast<std::uint32_t>(std::max(relative.y(), 0));
}

void TamskPaintSettings::CaptionMenu(QPoint globalPos)
{
    QMenu menu(this);
    QAction* dock = menu.addAction("&Dock");
    // Dock is the only entry; closing the menu does nothing.
    if (menu.exec(globalPos) == dock)
        Dock();
}

TamskPaintSettings* CreateToolSettingsWindow(QMainWindow* frame)
{
    // With no frame, no window is made.
    if (!frame)
        return nullptr;
    auto* window = new TamskPaintSettings(frame);
    window->adjustSize();
    // Without a stored place the window starts near the frame's right edge.
    if (Config.SettingsLeft == 0)
        Config.SettingsLeft = static_cast<std::uint32_t>(std::max(frame->width() - DefaultRightMargin, 0));
    constexpr std::uint32_t Far = 16384;  // a stored place beyond any screen is not kept
    // A stored left of 0 counts as no place, so a frame 1000 wide starts the window at x 728. Both
    // coordinates are capped at 16384 before being mapped from the client area to the screen.
    const QPoint place(static_cast<int>(std::min(Config.SettingsLeft, Far)),
                       static_cast<int>(std::min(Config.SettingsTop, Far)));
    // The same client area Moved measures from, so the stored place and the restored one agree.
    QWidget* area = frame->centralWidget() ? frame->centralWidget() : frame;
    window->move(area->mapToGlobal(place));
    window->show();
    return window;
}
