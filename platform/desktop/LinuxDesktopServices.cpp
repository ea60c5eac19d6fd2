#include "platform/codepage/Utf8.h"
#include "platform/desktop/AccessibilityBus.h"
#include "platform/desktop/BoundedFile.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/DesktopIconSources.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/GioMetadata.h"
#include "platform/desktop/KeyFile.h"
#include "platform/desktop/PlasmaFirstRun.h"
#include "platform/desktop/ScreenScale.h"
#include "platform/desktop/ShowingDesktop.h"
#include "platform/desktop/TrustedMark.h"
#include "platform/desktop/UserDirs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace desktop {
namespace {

// How long the end of the program waits for a trusted mark still under way.
constexpr auto kMarkTimeout = std::chrono::seconds(10);
// How long the search for the desktop's icons may take: the player waits for the bubble
// meanwhile. The icon manager's accessibility tree and GIO's metadata are asked side by side,
// each given this long.
constexpr std::chrono::milliseconds kIconSearchBudget{150};

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path ToPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString Folder(QStandardPaths::StandardLocation location)
{
    auto path = QStandardPaths::writableLocation(location);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

ScreenRect ToScreenRect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        auto written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The largest file at the shortcut's place that is read to see whether it is usable: the
// program's own is a few hundred bytes.
constexpr off_t kLongestShortcutFile = 64 * 1024;

// Whether the regular file at path, not followed if it is a link, can serve as the shortcut.
// Anything that is not a small regular file to read counts as usable: it is left alone.
bool IsUsableShortcutFile(const QByteArray& path)
{
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st = {};
    std::string text;
    bool readable =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLongestShortcutFile;
    if (readable) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < text.size()) {
            auto got = ::read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        text.resize(done);
    }
    ::close(fd);
    return !readable || IsUsableDesktopEntry(text);
}

// Gives the written file its name: over the file there when replace is true, otherwise only
// where there is none.
bool PutInPlace(const QByteArray& written, const QByteArray& path, bool replace)
{
    if (replace)
        return ::rename(written.constData(), path.constData()) == 0;
    if (::renameat2(AT_FDCWD, written.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename without replacing: a new hard link fails the same way
    // where a file is there.
    if (::link(written.constData(), path.constData()) != 0)
        return false;
    ::unlink(written.constData());
    return true;
}

// Writes the file with this content, executable by its owner, under a hidden name in the same
// folder, flushes it to the disk and only then gives it its name, so that a crash or a power
// loss leaves no file cut short there. False, with nothing left behind, when a file that is not
// to be replaced is there or the writing fails.
bool WriteExecutableInPlace(const QByteArray& path, const std::string& content, bool replace)
{
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    const QByteArray written = folder + "/." + path.mid(path.lastIndexOf('/') + 1) + ".part-" +
                               QByteArray::number(::getpid());
    int fd = ::open(written.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd < 0)
        return false;
    struct stat st = {};
    bool ok = WriteAll(fd, content.data(), content.size()) && ::fstat(fd, &st) == 0 &&
              ((st.st_mode & S_IXUSR) || ::fchmod(fd, (st.st_mode & 07777) | S_IXUSR) == 0) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok && PutInPlace(written, path, replace);
    if (!ok) {
        ::unlink(written.constData());
        return false;
    }
    // The new name lasts a power loss once the folder is on the disk too.
    if (int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The height of a line of the font Plasma's desktop labels are set in: the "font" of kdeglobals'
// [General] group, Plasma's own default where none is set. Plasma's Qt 5 rounds the font's ascent
// and descent up to whole pixels each (17 pixels for the 10-point DejaVu Sans that stands in for
// Noto Sans where it is missing, 20 for Noto Sans CJK under a Chinese locale), where this Qt
// rounds their sum (15 and 19).
double DesktopLineHeight()
{
    QFont font(QStringLiteral("Noto Sans"), 10);
    if (const auto text = ReadRegularFile(ToPath(Folder(QStandardPaths::GenericConfigLocation) +
                                                 QStringLiteral("/kdeglobals")))) {
        const auto groups = ParseKeyFile(*text);
        if (const auto* general = FindGroup(groups, "General"))
            if (const auto* value = general->Find("font"))
                font.fromString(QString::fromStdString(*value));
    }
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent()) + std::ceil(metrics.descent());
}

// The desktop folder that user-dirs.dirs names, read as every other settings file is; the
// XDG rule's $HOME/Desktop where it names none or no absolute path.
QString UserDesktopFolder()
{
    const QString home = QDir::homePath();
    QString path;
    if (const auto text = ReadRegularFile(ToPath(Folder(QStandardPaths::GenericConfigLocation) +
                                                 QStringLiteral("/user-dirs.dirs"))))
        if (const auto dir = UserDesktopDir(*text, QFile::encodeName(home).toStdString()))
            path = QFile::decodeName(QByteArray::fromStdString(*dir));
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty() || QDir::isRelativePath(path))
        path = home + QStringLiteral("/Desktop");
    return path;
}

// Every screen as the windows see it, in Qt's order.
std::vector<ScaledScreen> ScaledScreens()
{
    std::vector<ScaledScreen> screens;
    if (qGuiApp)
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back({ToScreenRect(screen->geometry()), screen->devicePixelRatio()});
    return screens;
}

// The screens and the work area in device pixels, as the icon managers count them.
DesktopLayout DeviceLayout(const std::vector<ScaledScreen>& screens)
{
    DesktopLayout layout;
    for (const auto& screen : screens)
        layout.screens.push_back(DeviceGeometry(screen));
    if (const QScreen* primary = qGuiApp ? QGuiApplication::primaryScreen() : nullptr)
        layout.workArea =
            ToDevice(ToScreenRect(primary->availableVirtualGeometry()),
                     {ToScreenRect(primary->geometry()), primary->devicePixelRatio()});
    return layout;
}

class LinuxDesktopServices final : public DesktopServices
{
public:
    explicit LinuxDesktopServices(std::function<std::u16string()> applicationIcon)
        : m_iconSource(std::move(applicationIcon))
    {
    }

    ~LinuxDesktopServices() override
    {
        // A metadata service that does not answer holds the program's end up for a while, no
        // longer.
        const auto deadline = std::chrono::steady_clock::now() + kMarkTimeout;
        for (auto& mark : m_marks)
            mark.wait_until(deadline);
    }

    ExecutableNaming Naming() const override { return {'/', 0, ""}; }

    std::u16string ExecutablePath() const override
    {
        std::error_code error;
        auto path = std::filesystem::read_symlink("/proc/self/exe", error);
        return QFile::decodeName(QByteArray::fromStdString(path.string())).toStdU16String();
    }

    std::u16string DesktopDirectory() const override
    {
        const QString path = UserDesktopFolder();
        // Resolved as the executable's path is, so that a home reached through a link still
        // holds a program that lies on its desktop.
        const QString resolved = QFileInfo(path).canonicalFilePath();
        return (resolved.isEmpty() ? path : resolved).toStdU16String();
    }
    std::u16string ProgramsFolder() const override
    {
        return Folder(QStandardPaths::ApplicationsLocation).toStdU16String();
    }
    std::u16string StartupFolder() const override
    {
        return (Folder(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"))
            .toStdU16String();
    }

    std::uint32_t UserId() const override { return ::geteuid(); }

    std::optional<FileAccess> AccessOf(const std::u16string& path) const override
    {
        struct stat st = {};
        if (::lstat(QFile::encodeName(ToQString(path)).constData(), &st) != 0)
            return std::nullopt;
        return FileAccess{st.st_uid, st.st_mode};
    }

    void CreateShortcutFile(const std::u16string& target, const std::u16string& description,
                            const std::u16string& baseName) override
    {
        auto desktop = ToQString(DesktopDirectory());
        if (!QFileInfo(desktop).isDir())
            return;
        auto path =
            QFile::encodeName(desktop + u'/' + ToQString(baseName) + QStringLiteral(".desktop"));
        struct stat there = {};
        const bool exists = ::lstat(path.constData(), &there) == 0;
        if (exists && IsUsableShortcutFile(path))
            return;
        // Asked only for a shortcut that is written: most starts find theirs in place.
        if (!m_icon)
            m_icon = m_iconSource();
        auto text = DesktopEntryText({codepage::ToUtf8(baseName), codepage::ToUtf8(target),
                                      codepage::ToUtf8(description), codepage::ToUtf8(*m_icon)});
        if (WriteExecutableInPlace(path, text, exists)) {
            std::packaged_task<void()> mark([file = path.toStdString()] { MarkTrusted(file); });
            m_marks.push_back(mark.get_future());
            std::thread(std::move(mark)).detach();
        }
    }

    DesktopToggle ToggleDesktop() override
    {
        // A native Wayland compositor lets no client ask for the desktop; an X server that may
        // run beside it is not where the program's windows are.
        if (qGuiApp && QGuiApplication::platformName() != QLatin1String("xcb"))
            return DesktopToggle::NotOffered;
        return ToggleShowingDesktop();
    }

    std::vector<DesktopIcon> DesktopIcons() override
    {
        const std::vector<ScaledScreen> scaled = ScaledScreens();
        DesktopLayout layout = DeviceLayout(scaled);
        if (qGuiApp) {
            // Only Plasma's grid needs the font, and only where Plasma keeps its desktop's layout
            // is it measured.
            if (QFileInfo::exists(Folder(QStandardPaths::GenericConfigLocation) +
                                  QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc")))
                layout.lineHeight = DesktopLineHeight();
        }
        const auto deadline = std::chrono::steady_clock::now() + kIconSearchBudget;
        const auto desktop = ToPath(ToQString(DesktopDirectory()));
        GioMetadataRead gio(desktop);
        auto sources =
            StandardIconSources(desktop, ToPath(Folder(QStandardPaths::GenericConfigLocation)),
                                [&gio, deadline] { return gio.Take(deadline); });
        // Where the icon manager shows an icon comes first: it knows also the icons it placed
        // itself, which no file records.
        auto icons = AccessibleDesktopIcons(layout.screens, kIconSearchBudget);
        const bool accessibleAnswered = !icons.empty();
        auto stored = CollectIcons(sources, layout);
        icons.insert(icons.end(), std::make_move_iterator(stored.begin()),
                     std::make_move_iterator(stored.end()));
        // Plasma shows its icons before it stores or exposes anything; where neither came, its
        // own arrangement is the last guess before the corner.
        const char* currentDesktop = std::getenv("XDG_CURRENT_DESKTOP");
        if (!accessibleAnswered && IsPlasmaSession(currentDesktop ? currentDesktop : "")) {
            auto predicted =
                PlasmaFirstRunSource(desktop, ToPath(Folder(QStandardPaths::GenericConfigLocation)),
                                     SessionLocale(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"),
                                                   std::getenv("LANG")),
                                     SessionLocale(std::getenv("LC_ALL"),
                                                   std::getenv("LC_MESSAGES"), std::getenv("LANG")))
                    .Icons(layout);
            icons.insert(icons.end(), std::make_move_iterator(predicted.begin()),
                         std::make_move_iterator(predicted.end()));
        }
        for (auto& icon : icons)
            icon = ToLogical(icon, scaled);
        return icons;
    }

    void OpenAddress(const std::u16string& address) override
    {
        if (qGuiApp)
            QDesktopServices::openUrl(QUrl(ToQString(address)));
    }

    void DebugOutput(std::u16string_view line) override
    {
        static std::mutex lock;
        auto bytes = codepage::ToUtf8(line) + '\n';
        std::lock_guard guard(lock);
        WriteAll(STDERR_FILENO, bytes.data(), bytes.size());
    }

private:
    std::function<std::u16string()> m_iconSource;
    std::optional<std::u16string> m_icon;
    // The trusted marks under way. GIO asks the desktop's metadata service, which takes long
    // enough to hold start-up up, so they are set beside it; the services wait for them, for a
    // while, before they go.
    std::vector<std::future<void>> m_marks;
};

} // namespace

std::unique_ptr<DesktopServices>
CreateDesktopServices(std::function<std::u16string()> applicationIcon)
{
    return std::make_unique<LinuxDesktopServices>(std::move(applicationIcon));
}

std::unique_ptr<DesktopServices> CreateDesktopServices(std::u16string applicationIcon)
{
    return CreateDesktopServices([icon = std::move(applicationIcon)] { return icon; });
}

} // namespace desktop
