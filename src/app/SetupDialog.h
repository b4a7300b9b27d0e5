// Setup: the two-page property sheet over the configuration table's user-facing rows.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <map>

class QTabWidget;

class SetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit SetupDialog(QWidget* parent = nullptr);

    // The control with the given identifier, or null.
    QWidget* Control(int id) const;
    QTabWidget* Pages() const { return pages_; }
    // Reads every bound control back into the table.
    void Apply();
    // A control of a row that takes effect only after a restart was used.
    bool RestartNeeded() const { return restartNeeded_; }
    // OK or Apply stored the controls at least once.
    bool Applied() const { return applied_; }

    // The colour chooser and the picture Open dialog, once they exist; a plain dialog until then.
    static inline std::function<bool(QWidget* owner, std::uint32_t& colour)> ChooseColourHandler;
    static inline std::function<QString(QWidget* owner, const QString& start)> BrowsePictureHandler;

private:
    QWidget* BuildFilesPage();
    QWidget* BuildApplicationPage();
    QWidget* Bind(int id, QWidget* control);
    void Load(int id);
    void Store(int id);
    void ChooseColour(int id);
    void Browse(int id);
    void ChooseTheme();

    QTabWidget* pages_ = nullptr;
    std::map<int, QWidget*> controls_;
    bool restartNeeded_ = false;
    bool applied_ = false;
};

// Runs Setup over the frame. True when the workspace background has to be read again (the
// sheet was closed with OK or applied). When a change needs a restart the message saying so has
// been shown and *restartNeeded is set: the caller then closes the application.
bool RunSetup(QWidget* frame, bool* restartNeeded = nullptr);
