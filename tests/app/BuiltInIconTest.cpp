/*
 * Checks that CopyOfBuiltInIcon leaves an exact copy of the embedded icon in a folder, whatever
 * was there before. Each case prepares a fresh temporary folder, notes the copy's inode, makes the
 * call, then compares path, bytes, inode and folder listing.
 */
#include "app/BuiltInIcon.h"

#include "assets/AssetNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& contents)
{
    // Opening a file for writing does not create its folder, and the temporary directory starts
    // empty.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

ino_t Inode(const QString& path)
{
    struct stat st = {};
    // A missing file gives 0, so in the Missing case any real inode afterwards counts as replaced.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

struct IconCopyCase
{
    const char* name;
    bool present;
    bool stale;    // the copy holds another picture, as after an upgrade
    bool replaced; // a new file takes the copy's place
};

TEST(BuiltInIcon, TheCopyIsTheBuiltInIcon)
{
    const QByteArray icon = Contents(QString::fromLatin1(assets::kAppIcon));
    ASSERT_FALSE(icon.isEmpty());
    const IconCopyCase cases[] = {
        {"Missing", false, false, true},
        {"Stale", true, true, true},
        {"Truncated", true, false, true},
        {"Current", true, false, false},
    };
    for (const IconCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        const QString folder = data.path() + QStringLiteral("/korvalin");
        const QString path = folder + QStringLiteral("/korvalin.png");
        // Truncated is the case that is replaced but not stale: it gets the icon's first ten
        // bytes, a right beginning with a wrong length.
        if (c.present)
            Write(path, c.stale      ? QByteArray("an older picture")
                        : c.replaced ? icon.left(10)
                                     : icon);
        const ino_t before = Inode(path);

        EXPECT_EQ(CopyOfBuiltInIcon(folder), path);
        EXPECT_EQ(Contents(path), icon);
        // Equal bytes alone would not tell a kept file from a rewritten one; an up-to-date copy
        // must keep its inode.
        EXPECT_EQ(Inode(path) != before, c.replaced);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("korvalin.png")})
            << "nothing left beside it";
    }
}

} // namespace
