/*
 * Compares the embedded icon with the folder's copy byte for byte and writes the file only when
 * they differ.
 */
#include "BuiltInIcon.h"

#include "assets/AssetNames.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

QByteArray Contents(const QString& path)
{
    // A file that cannot be opened reads as empty, so a missing copy counts as different.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString CopyOfBuiltInIcon(const QString& folder)
{
    QString path = folder + QStringLiteral("/korvalin.png");
    const QByteArray icon = Contents(QString::fromLatin1(assets::kAppIcon));
    if (icon.isEmpty() || Contents(path) == icon || !QDir().mkpath(folder))
        return path;
    // Replaced whole, so that a shortcut never shows a half-written picture.
    QSaveFile copy(path);
    // Without the commit, QSaveFile discards what was written and an older copy stays.
    if (copy.open(QIODevice::WriteOnly) && copy.write(icon) == icon.size())
        copy.commit();
    return path;
}
