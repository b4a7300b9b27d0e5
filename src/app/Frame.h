// The main frame: menu bar, tool bar, workspace of task windows, status bar,
// and the routing of commands between them.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TamskPaintTask;
class ImageBuffer;

class TamskPaint : public QMainWindow {
    Q_OBJECT
public:
    explicit TamskPaint(bool resetRequested = false);
    ~TamskPaint() override;

    // Runs a command as the menus and accelerators do: frame commands here,
    // the rest in the current task window; then the document commands' state.
    void Command(int id);

    TamskPaintTask* CreateTaskWindow(const QString& path);
    TamskPaintTask* CurrentTask() const;
    QList<TamskPaintTask*> TaskWindows() const;
    QMdiArea* Workspace() const { return workspace_; }

    // "UntitledPicture%u.%s" with the next number and the default extension.
    QString UntitledName();
    // The untitled name in the open folder, as new documents are called.
    QString NewDocumentPath();

    void UpdateDocumentCommands();
    // False for a menu item whose work is not in this version (it stays greyed).
    bool CommandAvailable(int id) const;
    // The part of the workspace (in its viewport's coordinates) that the floating tool
    // box and Tool Settings window leave free where they lie over it.
    QRect FreeWorkspaceArea() const;
    void SelectZoom(int zoomIndex);
    void SetStatusText(int field, const QString& text);
    QString StatusText(int field) const;
    void RefreshStatusBar();
    void TaskWindowDestroyed(TamskPaintTask* task);
    QAction* Action(int id) const;

    // The path the next Open (58) uses instead of asking; empty when none.
    void SetPendingOpenPath(const QString& path) { pendingOpenPath_ = path; }
    // Takes a path named on the command line: quotes removed, at most 260 characters.
    bool QueueCommandLinePath(const QString& argument);
    // Closes the task windows one by one; false when one of them refused.
    bool CloseAllTaskWindows();
    int ToolBoxWidth() const;

    // Opening files and New come from the files layer.
    static inline std::function<TamskPaintTask*(TamskPaint*, const QString& path, bool addToRecent)> OpenFileHandler;
    static inline std::function<QString(TamskPaint*)> AskOpenPathHandler;
    static inline std::function<void(TamskPaint*)> NewFileHandler;
    // Commands 181 and up: recent file k = command - 181.
    static inline std::function<void(TamskPaint*, int)> RecentFileHandler;
    // Commands that other layers run for the frame or a task window.
    static inline std::map<int, std::function<void(TamskPaint*)>> FrameCommandHandlers;
    static inline std::map<int, std::function<void(TamskPaintTask*)>> TaskCommandHandlers;

signals:
    // The document commands were recomputed for this task window; other layers grey theirs.
    void DocumentCommandsUpdated(TamskPaintTask* task);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    QAction* AddCommand(QMenu* menu, int id, const QString& text);
    void Open();
    void OpenPictureAsDocument(const ImageBuffer& picture);
    void OnSubWindowActivated(QMdiSubWindow* sub);
    void UpdatePasteCommands();
    void FillWindowMenu();
    void ArrangeIcons();
    void CascadeTaskWindows();
    void GreyPlannedCommands();
    void TileTaskWindows();
    void SaveFrameGeometry();
    void RestoreFrameGeometry();
    void ShowAbout();

    QMdiArea* workspace_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QComboBox* zoomList_ = nullptr;
    QComboBox* blendList_ = nullptr;
    QLabel* coordinateField_ = nullptr;
    std::map<int, QAction*> actions_;
    QString pendingOpenPath_;
    unsigned untitledCounter_ = 1;
    QPoint lastPosition_;
    bool geometryRestored_ = false;
    bool closing_ = false;
};

// The one frame of the process, or null.
TamskPaint* TheFrame();
// The program's message box titled "Message".
void ShowMessage(QWidget* owner, int stringId);
void ShowMessageText(QWidget* owner, const QString& text);
