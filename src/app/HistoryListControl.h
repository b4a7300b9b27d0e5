// Filling drop-downs and list boxes from history lists.
#pragma once

#include <QString>

class QComboBox;
class QListWidget;

// Empties the control, adds every non-empty line of the list in file order and selects the first.
void FillHistoryList(QComboBox* control, const QString& file);
void FillHistoryList(QListWidget* control, const QString& file);
