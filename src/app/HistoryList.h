// History lists: small text files holding earlier entries of a drop-down box, newest first,
// at most HistoryMaximumCount lines, no two equal ignoring case.
#pragma once

#include <QString>
#include <QStringList>

// Puts entry first unless the list already holds it (ignoring case). False when the file
// could not be written.
bool AddHistoryEntry(const QString& file, const QString& entry);
// Drops every line equal to entry (ignoring case). False when the file could not be written.
bool RemoveHistoryEntry(const QString& file, const QString& entry);
// Every line of the file in order (CR LF or LF line ends), empty lines included; none
// when the file is not a regular file or is larger than any list.
QStringList ReadHistoryLines(const QString& file);
// The same from a list's text.
QStringList ParseHistoryLines(const QByteArray& text);
// The entries a drop-down shows: the non-empty lines in file order.
QStringList HistoryEntries(const QString& file);
