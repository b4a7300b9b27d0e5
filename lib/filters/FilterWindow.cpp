/*
 * Provides the dialog that previews an operation on a reduced copy of the picture and, on OK, runs
 * it over the whole picture on a worker thread, together with the per-operation memory of
 * parameter values behind it. Applied values are kept in memory by operation name and written to a
 * settings file as a [Values] section of name="v,v,..." lines. SetSettingsFile loads that file,
 * RememberedValues seeds each window, and RememberValues saves after each OK. In the window,
 * slider and spin-box edits update values_, and a zero-delay timer gathers them into one
 * UpdatePreview. RunWhole hands the picture to a worker while the event loop keeps turning, so
 * reject can cancel the run.
 */
#include "filters/FilterWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <QSaveFile>

#include "files/SafeRead.h"

#include <cmath>
#include <map>
#include <thread>

namespace filters {

namespace {

// Last values per operation name for this process, filled from the settings file or by
// RememberValues.
std::map<std::string, std::vector<double>>& Remembered()
{
    static std::map<std::string, std::vector<double>> values;
    return values;
}

// Set by RunWhole only in list mode, so it always points into Filters(), which the chooser's index
// arithmetic relies on.
const OperationDef* lastChosen = nullptr;
// Empty means no settings are read or written.
QString settingsFile;

// The settings file's lines of its [Values] section, key to value text, kept whole so
// that values this version does not use survive a rewrite.
std::map<QByteArray, QByteArray>& StoredTexts()
{
    static std::map<QByteArray, QByteArray> texts;
    return texts;
}

// An initialisation text as the program writes it: "[Values]", then "name=\"v,v,...\"".
std::map<QByteArray, QByteArray> ParseSettingsText(const QByteArray& text)
{
    std::map<QByteArray, QByteArray> values;
    // Only lines under a [Values] header (any case) count, up to the next header; lines with
    // nothing before '=' are skipped, one pair of surrounding quotes is removed, and a repeated
    // key keeps its last value.
    bool inValues = false;
    ForEachLine(text, [&](const QByteArray& raw) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inValues = line.compare("[Values]", Qt::CaseInsensitive) == 0;
            return true;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inValues || equals <= 0)
            return true;
        QByteArray value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        values[line.left(equals).trimmed()] = value;
        return true;
    });
    return values;
}

// Written whole through a new file renamed over the old one; never through a pipe,
// a device or a link loop in its place.
void WriteSettingsFile()
{
    if (settingsFile.isEmpty() || InspectFile(settingsFile) == FileRead::NotRegular)
        return;
    // Keys come out in the map's byte order with CRLF line ends and each value re-quoted, as in
    // blur="2.5,1".
    QByteArray text = "[Values]\r\n";
    for (const auto& [key, value] : StoredTexts())
        text += key + "=\"" + value + "\"\r\n";
    QSaveFile file(settingsFile);
    // A failed or short write cancels, leaving the old file as it was; only commit replaces it.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// Levels of the preview's result: 256 bars of the grey values.
std::array<int, 256> GreyHistogram(const QImage& image)
{
    std::array<int, 256> counts{};
    // A null image yields all zeros, which HistogramView draws as empty.
    if (image.isNull())
        return counts;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Other images are read as three bytes per pixel and weighted 299/587/114 per
            // thousand: pure red (255,0,0) gives 255*299/1000 = 76, and white gives 255, so v
            // stays within 0..255.
            const int v = grey ? row[x] : (row[3 * x] * 299 + row[3 * x + 1] * 587 + row[3 * x + 2] * 114) / 1000;
            ++counts[v];
        }
    }
    return counts;
}

} // namespace

class HistogramView : public QWidget {
public:
    // At least 256 pixels wide, one column per level.
    explicit HistogramView(QWidget* parent) : QWidget(parent) { setMinimumSize(256, 80); }
    void SetImage(const QImage& image)
    {
        counts_ = GreyHistogram(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        // Bars are scaled against the tallest count; an empty histogram leaves only the
        // background.
        const int top = *std::max_element(counts_.begin(), counts_.end());
        if (top == 0)
            return;
        p.setPen(palette().text().color());
        for (int i = 0; i < 256; ++i) {
            const int x = i * width() / 256;
            // Square-root scaling keeps small counts visible: a level with a quarter of the top
            // count draws at half height.
            const int h = int(std::sqrt(double(counts_[i]) / top) * (height() - 2));
            p.drawLine(x, height() - 1, x, height() - 1 - h);
        }
    }

private:
    std::array<int, 256> counts_{};
};

std::vector<double> RememberedValues(const OperationDef& op)
{
    auto it = Remembered().find(op.name);
    // Defaults are used when nothing is stored or the stored count no longer matches the
    // operation's parameters.
    if (it == Remembered().end() || it->second.size() != op.params.size())
        return Defaults(op);
    // The file may have been edited by hand.
    std::vector<double> values = it->second;
    ClampValues(op, values);
    return values;
}

void RememberValues(const OperationDef& op, const std::vector<double>& values)
{
    // Each OK updates memory and rewrites the whole settings file at once; with 10 significant
    // digits, 2.5 and 1 are stored as "2.5,1".
    Remembered()[op.name] = values;
    QStringList texts;
    for (double v : values)
        texts << QString::number(v, 'g', 10);
    StoredTexts()[QByteArray(op.name)] = texts.join(',').toUtf8();
    WriteSettingsFile();
}

void SetSettingsFile(const QString& path)
{
    settingsFile = path;
    // Stored texts are cleared even when the file cannot be read, so the next write starts a fresh
    // file; Remembered() keeps its entries.
    StoredTexts().clear();
    QByteArray text;
    // A settings file is a few kilobytes: a pipe, a device or a huge file is not read.
    if (path.isEmpty() || ReadFileSafely(path, ReadLimit::SettingsText, &text) != FileRead::Read)
        return;
    StoredTexts() = ParseSettingsText(text);
    // Keys that name no operation stay in StoredTexts, so the next write keeps them, but they are
    // not loaded.
    for (const auto& [key, valueText] : StoredTexts()) {
        const OperationDef* op = FindOperation(key.toStdString());
        if (!op)
            continue;
        std::vector<double> values;
        bool ok = true;
        for (const QByteArray& number : valueText.split(',')) {
            values.push_back(number.trimmed().toDouble(&ok));
            // One unreadable or non-finite number rejects the whole entry, and so does a count
            // that differs from the operation's parameters.
            if (!ok || !std::isfinite(values.back()))
                break;
        }
        if (ok && values.size() == op->params.size())
            Remembered()[op->name] = values;
    }
}

const OperationDef* LastChosenFilter()
{
    return lastChosen;
}

FilterWindow::FilterWindow(QWidget* parent, const OperationDef* op, ImageBuffer& picture, bool applyToDuplicate,
                           bool smallPreview, bool histogram)
    : QDialog(parent), op_(op), picture_(picture)
{
    setObjectName("VexleyFilterWindow");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left, 1);
    layout->addLayout(right);

    // The preview answers at once because it works on a copy about the size it shows.
    QSize room(640, 480);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        room = screen->availableSize() * (smallPreview ? 0.35 : 0.5);
    source_ = PreviewSource(picture_, std::max(160, room.width()), std::max(120, room.height()), &scale_);
    previewLabel_ = new QLabel(this);
    previewLabel_->setObjectName("preview");
    previewLabel_->setAlignment(Qt::AlignCenter);
    // The label may be as small as the source, but its minimum is never more than 320 by 240.
    previewLabel_->setMinimumSize(source_.size().boundedTo(QSize(320, 240)));
    previewLabel_->setFrameShape(QFrame::StyledPanel);
    left->addWidget(previewLabel_, 1);

    if (!op_) {
        chooser_ = new QComboBox(this);
        chooser_->setObjectName("filterList");
        for (const OperationDef& f : Filters())
            chooser_->addItem(QString::fromUtf8(f.title));
        right->addWidget(chooser_);
        // The list opens on the last filter applied from it, else the first; the index is the
        // pointer's offset into Filters().
        op_ = lastChosen ? lastChosen : &Filters().front();
        chooser_->setCurrentIndex(int(op_ - &Filters().front()));
        // activated fires only on a choice by the user, so setting the index above does not
        // rebuild anything.
        connect(chooser_, &QComboBox::activated, this, &FilterWindow::ChooseOperation);
    }
    parameters_ = new QWidget(this);
    form_ = new QFormLayout(parameters_);
    right->addWidget(parameters_);
    if (histogram) {
        histogram_ = new HistogramView(this);
        right->addWidget(new QLabel("Levels", this));
        right->addWidget(histogram_);
    }
    right->addStretch(1);
    duplicate_ = new QCheckBox("Apply to a &duplicate", this);
    duplicate_->setObjectName("applyToDuplicate");
    duplicate_->setChecked(applyToDuplicate);
    right->addWidget(duplicate_);
    progressBar_ = new QProgressBar(this);
    progressBar_->setRange(0, 100);
    progressBar_->hide();
    right->addWidget(progressBar_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    reset_ = buttons->addButton("&Reset", QDialogButtonBox::ResetRole);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    right->addWidget(buttons);
    // OK does not accept directly: RunWhole accepts only after the whole picture has been
    // filtered.
    connect(buttons, &QDialogButtonBox::accepted, this, &FilterWindow::RunWhole);
    // Routed to the overridden reject so that Cancel can stop a run instead of closing the window.
    connect(buttons, &QDialogButtonBox::rejected, this, &FilterWindow::reject);
    connect(reset_, &QPushButton::clicked, this, [this] {
        // Reset goes back to the defaults, not to the remembered values.
        values_ = Defaults(*op_);
        BuildParameters();
        SchedulePreview();
    });

    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    // A zero-delay single shot: edits in one pass of the event loop restart the timer and produce
    // one preview.
    previewTimer_->setInterval(0);
    connect(previewTimer_, &QTimer::timeout, this, &FilterWindow::UpdatePreview);

    // values_ must be filled before BuildParameters, which reads one value per parameter.
    values_ = RememberedValues(*op_);
    BuildParameters();
    // The first preview runs synchronously, so the window opens showing it.
    UpdatePreview();
}

FilterWindow::~FilterWindow() = default;

bool FilterWindow::ApplyToDuplicate() const
{
    return duplicate_->isChecked();
}

void FilterWindow::ChooseOperation(int index)
{
    if (index < 0 || index >= int(Filters().size()))
        return;
    op_ = &Filters()[index];
    values_ = RememberedValues(*op_);
    BuildParameters();
    SchedulePreview();
}

void FilterWindow::BuildParameters()
{
    setWindowTitle(QString::fromUtf8(op_->title));
    // Removing a row deletes its widgets, and with them their connections.
    while (form_->rowCount() > 0)
        form_->removeRow(0);
    if (op_->params.empty())
        form_->addRow(new QLabel("This filter has no settings.", parameters_));
    for (std::size_t i = 0; i < op_->params.size(); ++i) {
        const ParamDef& p = op_->params[i];
        // The slider works in integer steps of 10^-decimals: with decimals 1 and range 0..10 it
        // runs from 0 to 100, and 2.5 sits at 25.
        const double unit = std::pow(10.0, p.decimals);
        auto* row = new QWidget(parameters_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal, row);
        slider->setRange(int(std::lround(p.min * unit)), int(std::lround(p.max * unit)));
        slider->setMinimumWidth(180);
        auto* spin = new QDoubleSpinBox(row);
        spin->setDecimals(p.decimals);
        spin->setRange(p.min, p.max);
        spin->setSingleStep(1.0 / unit);
        spin->setObjectName(QString::fromUtf8(p.key));
        // Both widgets get their values before they are connected, so building the form schedules
        // no preview.
        spin->setValue(values_[i]);
        slider->setValue(int(std::lround(values_[i] * unit)));
        h->addWidget(slider, 1);
        h->addWidget(spin);
        connect(slider, &QSlider::valueChanged, spin, [spin, unit](int v) {
            // Pushes only when the rounded values differ, so a slider move caused by the spin box
            // does not write a rounded value back.
            if (std::lround(spin->value() * unit) != v)
                spin->setValue(v / unit);
        });
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, slider, unit, i](double v) {
            // The slider is blocked while it follows the spin box, so its signal does not loop
            // back.
            const QSignalBlocker block(slider);
            slider->setValue(int(std::lround(v * unit)));
            // Every edit lands in values_ unclamped; clamping waits for RunWhole.
            values_[i] = v;
            SchedulePreview();
        });
        form_->addRow(QString::fromUtf8(p.label), row);
    }
}

void FilterWindow::SchedulePreview()
{
    previewTimer_->start();
}

void FilterWindow::UpdatePreview()
{
    preview_ = RunOnPreview(*op_, values_, source_, scale_);
    // A failed preview shows the unfiltered source, and the histogram then gets the null image and
    // draws nothing.
    previewLabel_->setPixmap(QPixmap::fromImage(preview_.isNull() ? source_ : preview_));
    if (histogram_)
        histogram_->SetImage(preview_);
}

void FilterWindow::RunWhole()
{
    // processEvents below can deliver another OK while the worker runs; this check ignores it.
    if (running_)
        return;
    std::vector<double> values = values_;
    ClampValues(*op_, values);
    // Values are remembered before the run, so they are kept even if it fails or is cancelled.
    RememberValues(*op_, values);
    if (chooser_)
        lastChosen = op_;

    Progress progress;
    running_ = &progress;
    progressBar_->setValue(0);
    progressBar_->show();
    ok_->setEnabled(false);
    reset_->setEnabled(false);
    parameters_->setEnabled(false);
    if (chooser_)
        chooser_->setEnabled(false);

    // The work runs beside the window, which keeps painting and takes Cancel.
    ImageBuffer work = std::move(picture_);
    ApplyResult result = ApplyFailed;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = ApplyOperation(*op_, values, work, &progress);
        done = true;
    });
    // Events are pumped for up to 30 ms, the bar follows progress.percent, and a 10 ms sleep keeps
    // the loop from spinning.
    while (!done) {
        QApplication::processEvents(QEventLoop::AllEvents, 30);
        progressBar_->setValue(progress.percent);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // progress, work and result live in this frame, so the join must come before they are read or
    // go out of scope.
    worker.join();
    picture_ = std::move(work);
    // Cleared so that reject closes the window again.
    running_ = nullptr;

    if (result == ApplyDone && !progress.cancel) {
        accept();
        return;
    }
    progressBar_->hide();
    ok_->setEnabled(true);
    reset_->setEnabled(true);
    parameters_->setEnabled(true);
    if (chooser_)
        chooser_->setEnabled(true);
    // Memory shortage and other failures are reported; a cancel shows no message.
    if (result == ApplyNoMemory) {
        QMessageBox box(QMessageBox::NoIcon, "Message", "Memory error", QMessageBox::Ok, this);
        box.exec();
    } else if (result == ApplyFailed && !progress.cancel) {
        QMessageBox box(QMessageBox::NoIcon, "Message", "The filter could not be applied.\n" + LastError(),
                        QMessageBox::Ok, this);
        box.exec();
    }
    // The base reject closes the dialog after a cancel.
    if (progress.cancel)
        QDialog::reject();
}

void FilterWindow::reject()
{
    // While the whole picture is worked on, Cancel stops the work first.
    if (running_) {
        // The window stays open until the worker stops and RunWhole finishes.
        running_->cancel = true;
        return;
    }
    QDialog::reject();
}

} // namespace filters
