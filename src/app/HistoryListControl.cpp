/*
 * Refills a drop-down or list box with a history list's non-empty entries, newest first.
 */
#include "app/HistoryListControl.h"
#include "app/HistoryList.h"

#include <QComboBox>
#include <QListWidget>

void FillHistoryList(QComboBox* control, const QString& file)
{
    control->clear();
    control->addItems(HistoryEntries(file));
    // An empty list leaves no current entry.
    control->setCurrentIndex(control->count() > 0 ? 0 : -1);
}

void FillHistoryList(QListWidget* control, const QString& file)
{
    control->clear();
    control->addItems(HistoryEntries(file));
    if (control->count() > 0)
        control->setCurrentRow(0);
}
