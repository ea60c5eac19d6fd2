#include "platform/codepage/Utf8.h"
#include "platform/desktop/AccessibilityBus.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/DesktopIconSources.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/KeyFile.h"
#include "platform/desktop/ScreenScale.h"
#include "platform/desktop/ShowingDesktop.h"
#include "platform/desktop/TrustedMark.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace desktop {
namespace {

// How long a run of the gio tool may take before it is given up.
constexpr int kGioTimeoutMs = 10000;
// How long the end of the program waits for a trusted mark still under way.
constexpr auto kMarkTimeout = std::chrono::milliseconds(kGioTimeoutMs);
// How long the icon manager's accessibility tree may take to show where the icons are: the
// player waits for the bubble meanwhile.
constexpr std::chrono::milliseconds kAccessibilityBudget{150};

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

// Creates the file with this content, executable by its owner; false, with nothing left
// behind, when a file of that name exists or the writing fails.
bool WriteNewExecutable(const QByteArray& path, const std::string& content)
{
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd < 0)
        return false;
    struct stat st = {};
    bool ok = WriteAll(fd, content.data(), content.size()) && ::fstat(fd, &st) == 0 &&
              ((st.st_mode & S_IXUSR) || ::fchmod(fd, (st.st_mode & 07777) | S_IXUSR) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.constData());
    return ok;
}

// The gio tool's output, or nothing when it is not installed, fails to start or hangs.
std::optional<std::string> RunGio(const QStringList& arguments)
{
    auto gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(gio, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(kGioTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

// The height of a line of the font Plasma's desktop labels are set in: the "font" of kdeglobals'
// [General] group, Plasma's own default where none is set.
double DesktopLineHeight()
{
    QFont font(QStringLiteral("Noto Sans"), 10);
    QFile file(Folder(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kdeglobals"));
    if (file.size() < (1 << 20) && file.open(QIODevice::ReadOnly)) {
        const auto groups = ParseKeyFile(file.readAll().toStdString());
        if (const auto* general = FindGroup(groups, "General"))
            if (const auto* value = general->Find("font"))
                font.fromString(QString::fromStdString(*value));
    }
    return QFontMetrics(font).height();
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
    explicit LinuxDesktopServices(std::u16string applicationIcon)
        : m_icon(std::move(applicationIcon))
    {
    }

    ~LinuxDesktopServices() override
    {
        // A metadata service that does not answer holds the program's end up for as long as a
        // run of the gio tool may take, no longer.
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
        QString path = Folder(QStandardPaths::DesktopLocation);
        // The XDG rule: a setting that is not an absolute path counts as not set.
        if (QDir::isRelativePath(path))
            path = QDir::homePath() + QStringLiteral("/Desktop");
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

    void CreateShortcutFile(const std::u16string& target, const std::u16string& description,
                            const std::u16string& baseName) override
    {
        auto desktop = ToQString(DesktopDirectory());
        if (!QFileInfo(desktop).isDir())
            return;
        auto path =
            QFile::encodeName(desktop + u'/' + ToQString(baseName) + QStringLiteral(".desktop"));
        auto text = DesktopEntryText({codepage::ToUtf8(baseName), codepage::ToUtf8(target),
                                      codepage::ToUtf8(description), codepage::ToUtf8(m_icon)});
        if (WriteNewExecutable(path, text)) {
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
        auto runGio = [](const std::vector<std::string>& arguments) {
            QStringList list;
            for (const auto& a : arguments)
                list.push_back(QFile::decodeName(QByteArray::fromStdString(a)));
            return RunGio(list);
        };
        auto sources =
            StandardIconSources(ToPath(ToQString(DesktopDirectory())),
                                ToPath(Folder(QStandardPaths::GenericConfigLocation)), runGio);
        // Where the icon manager shows an icon comes first: it knows also the icons it placed
        // itself, which no file records.
        auto icons = AccessibleDesktopIcons(layout.screens, kAccessibilityBudget);
        auto stored = CollectIcons(sources, layout);
        icons.insert(icons.end(), std::make_move_iterator(stored.begin()),
                     std::make_move_iterator(stored.end()));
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
    std::u16string m_icon;
    // The trusted marks under way. GIO asks the desktop's metadata service, which takes long
    // enough to hold start-up up, so they are set beside it; the services wait for them, for a
    // while, before they go.
    std::vector<std::future<void>> m_marks;
};

} // namespace

std::unique_ptr<DesktopServices> CreateDesktopServices(std::u16string applicationIcon)
{
    return std::make_unique<LinuxDesktopServices>(std::move(applicationIcon));
}

} // namespace desktop
