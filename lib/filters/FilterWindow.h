// The window of a filter, of Adjust and of the Darkroom: the parameters as sliders
// with fields, a live preview on a small copy, "Apply to a duplicate", and the run
// over the whole picture with a progress bar and Cancel.
#pragma once

#include "filters/FilterEngine.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace filters {

class HistogramView;

class FilterWindow : public QDialog {
    Q_OBJECT
public:
    // op null: the user picks the filter from a list in the window. picture is
    // replaced by the result when the window is accepted.
    FilterWindow(QWidget* parent, const OperationDef* op, ImageBuffer& picture, bool applyToDuplicate, bool smallPreview,
                 bool histogram);
    ~FilterWindow() override;

    bool ApplyToDuplicate() const;
    const OperationDef* Operation() const { return op_; }

protected:
    void reject() override;

private:
    void BuildParameters();
    void SchedulePreview();
    void UpdatePreview();
    void RunWhole();
    void ChooseOperation(int index);

    const OperationDef* op_;
    ImageBuffer& picture_;
    std::vector<double> values_;
    QImage source_;
    QImage preview_;
    double scale_ = 1.0;
    QComboBox* chooser_ = nullptr;
    QWidget* parameters_ = nullptr;
    QFormLayout* form_ = nullptr;
    QLabel* previewLabel_ = nullptr;
    HistogramView* histogram_ = nullptr;
    QCheckBox* duplicate_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* reset_ = nullptr;
    QTimer* previewTimer_ = nullptr;
    Progress* running_ = nullptr;
};

// The last values used with an operation (its defaults the first time), kept in the
// settings file when one is set, else for this run of the program.
std::vector<double> RememberedValues(const OperationDef& op);
void RememberValues(const OperationDef& op, const std::vector<double>& values);
// Reads the values kept in the file and writes there from now on.
void SetSettingsFile(const QString& path);
// The filter chosen last in the window that lists them all.
const OperationDef* LastChosenFilter();

} // namespace filters
