#include "platform/desktop/AccessibilityBus.h"

#include "FakeAccessibilityBus.h"
#include "support/PrivateSessionBus.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The search over the accessibility bus gives up softly, and in time, whatever the session
// offers: no accessibility bus, one that does not say where it is, or one that does not answer.
namespace {

using namespace std::chrono_literals;

// QtDBus by itself waits 25 s for an answer; the exit has a fraction of a second to spare.
constexpr auto kBudget = 150ms;
constexpr auto kFarBeyondTheBudget = 2s;

const std::vector<desktop::ScreenRect> kScreens = {{0, 0, 1920, 1080}};

// A socket that takes connections and never reads or answers them.
class SilentServer
{
public:
    explicit SilentServer(const std::string& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        m_listening = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_fd, 8) == 0;
    }
    ~SilentServer() { ::close(m_fd); }
    bool Listening() const { return m_listening; }

private:
    int m_fd;
    bool m_listening = false;
};

// Stands in for the accessibility registry at the root of the tree.
class FakeRegistry : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.atspi.Accessible")

public slots:
    QString GetChildren() { return {}; }
};

class AccessibilityBusTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_bus = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(s_bus->Address().empty()) << "no dbus-daemon";
        setenv("DBUS_SESSION_BUS_ADDRESS", s_bus->Address().c_str(), 1);
        static int argc = 1;
        static char name[] = "accessibility_bus_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    static void TearDownTestSuite() { s_bus.reset(); }

    void TearDown() override
    {
        if (m_launcher) {
            m_provider.unregisterObject(QStringLiteral("/org/a11y/bus"));
            m_provider.unregisterService(QStringLiteral("org.a11y.Bus"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("launcher"));
        if (m_thread.isRunning()) {
            m_thread.quit();
            m_thread.wait();
        }
    }

    // Provides org.a11y.Bus with this address; on the test's own thread, which is busy while
    // the search waits, when it must not answer.
    void ProvideAccessibilityBus(const QString& address, bool answers)
    {
        m_provider = QDBusConnection::connectToBus(QString::fromStdString(s_bus->Address()),
                                                   QStringLiteral("launcher"));
        ASSERT_TRUE(m_provider.isConnected());
        m_launcher = std::make_unique<FakeLauncher>(address);
        if (answers) {
            m_thread.start();
            m_launcher->moveToThread(&m_thread);
        }
        ASSERT_TRUE(m_provider.registerObject(QStringLiteral("/org/a11y/bus"), m_launcher.get(),
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_provider.registerService(QStringLiteral("org.a11y.Bus")));
    }

    // The search's result, which must come well before QtDBus's own time-outs.
    std::vector<desktop::DesktopIcon> SearchInTime()
    {
        const auto start = std::chrono::steady_clock::now();
        auto icons = desktop::AccessibleDesktopIcons(kScreens, kBudget);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kFarBeyondTheBudget);
        return icons;
    }

    static inline std::unique_ptr<PrivateSessionBus> s_bus;
    TempDir m_dir;
    QDBusConnection m_provider{QString()};
    std::unique_ptr<FakeLauncher> m_launcher;
    QThread m_thread;
};

TEST_F(AccessibilityBusTest, NoAccessibilityBusMeansNoIconsAndNoneIsStarted)
{
    EXPECT_TRUE(SearchInTime().empty());
    // org.a11y.Bus can be started on demand here; asking for it would have done so.
    auto session = QDBusConnection::sessionBus();
    ASSERT_TRUE(session.isConnected());
    EXPECT_FALSE(session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value());
}

TEST_F(AccessibilityBusTest, ALauncherThatDoesNotAnswerIsGivenUp)
{
    ProvideAccessibilityBus(QStringLiteral("unix:path=/nonexistent"), false);
    EXPECT_TRUE(SearchInTime().empty());
}

TEST_F(AccessibilityBusTest, AnAccessibilityBusThatIsNotThereIsGivenUp)
{
    ProvideAccessibilityBus(
        QString::fromStdString("unix:path=" + (m_dir.path() / "no-socket").string()), true);
    EXPECT_TRUE(SearchInTime().empty());
}

TEST_F(AccessibilityBusTest, AnAccessibilityBusThatNeverSpeaksIsGivenUp)
{
    const auto socket = m_dir.path() / "silent";
    SilentServer silent(socket.string());
    ASSERT_TRUE(silent.Listening());
    ProvideAccessibilityBus(QString::fromStdString("unix:path=" + socket.string() + ",guid=0"),
                            true);
    EXPECT_TRUE(SearchInTime().empty());
}

TEST_F(AccessibilityBusTest, ABusThatAuthenticatesAndThenFallsSilentIsGivenUp)
{
    const auto socket = m_dir.path() / "hung";
    SilentAfterAuthServer hung(socket.string());
    ASSERT_TRUE(hung.Listening());
    ProvideAccessibilityBus(QString::fromStdString("unix:path=" + socket.string()), true);
    EXPECT_TRUE(SearchInTime().empty());
    EXPECT_TRUE(hung.Authenticated()) << "the search never reached the bus";
}

TEST_F(AccessibilityBusTest, ARegistryThatNeverAnswersIsGivenUp)
{
    // The bus itself answers Hello; the registry on it takes its calls and answers none, since
    // it answers on the test's thread, which the search keeps busy.
    PrivateSessionBus accessibility;
    ASSERT_FALSE(accessibility.Address().empty());
    auto registry = QDBusConnection::connectToBus(QString::fromStdString(accessibility.Address()),
                                                  QStringLiteral("registry"));
    ASSERT_TRUE(registry.isConnected());
    FakeRegistry root;
    ASSERT_TRUE(registry.registerObject(QStringLiteral("/org/a11y/atspi/accessible/root"), &root,
                                        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(registry.registerService(QStringLiteral("org.a11y.atspi.Registry")));
    ProvideAccessibilityBus(QString::fromStdString(accessibility.Address()), true);
    EXPECT_TRUE(SearchInTime().empty());
    registry.unregisterObject(QStringLiteral("/org/a11y/atspi/accessible/root"));
    QDBusConnection::disconnectFromBus(QStringLiteral("registry"));
}

} // namespace

#include "AccessibilityBusTest.moc"
