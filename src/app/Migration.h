// Carrying the previous version's configuration over on the first start of this one.
#pragma once

#include <QString>
#include <functional>

// Asks a yes/no question; true means Yes.
using MigrationQuestion = std::function<bool(const QString& question)>;

// When this version has no configuration file yet and the previous version has one, asks
// whether to copy it; on Yes copies the file and the previous version's lists and libraries
// (*.txt, *.ccl, *.mtx, *.fft), never overwriting. True when anything was copied.
bool MigratePreviousVersion(const MigrationQuestion& ask);
