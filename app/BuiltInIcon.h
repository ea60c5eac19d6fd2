#pragma once

#include <QString>

// Keeps a copy of the built-in application icon in the folder, for a desktop shortcut to name:
// written when it is missing or differs from the built-in one, as after an upgrade. Returns the
// copy's path; the copy may be missing when the folder cannot be written.
QString CopyOfBuiltInIcon(const QString& folder);
