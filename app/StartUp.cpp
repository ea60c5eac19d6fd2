#include "StartUp.h"

#include "app/BoundedStep.h"
#include "app/BuiltInIcon.h"
#include "app/DisplayPlatform.h"
#include "app/LateWindows.h"
#include "app/WindowSystemStart.h"
#include "game_window/VezezGameForm.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/EngineEnvironment.h"
#include "platform/browser/EngineShutdown.h"
#include "platform/browser/OpenGlChoice.h"
#include "platform/browser/SceneGraph.h"
#include "platform/desktop/XServer.h"
#include "state/ProcessState.h"
#include "tip_window/VezezShowCloseTipForm.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>
#include <exception>
#include <optional>

namespace {

void ShowException(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok);
    box.exec();
}

// The windows live until the process ends; they go in the reverse order of their creation,
// before the application object, so that the engine can release their pages.
void DestroyForms()
{
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
}

// How long the windows and the engine may take to go; the engine's shutdown waits for its own
// threads and helper processes.
constexpr std::chrono::milliseconds kTearDownBound{3000};

// The windows go with their pages, then the engine, which writes the profile out. Every end of
// the process comes here first: the close tip's and the failure path's exit(0) would otherwise
// lose what the engine has not yet written, such as a login of the last half minute.
void TearDown()
{
    RunBounded(
        [] {
            DestroyForms();
            browser::ShutDownEngine();
        },
        kTearDownBound);
}

// What the desktop shortcut shows: the icon installed in the theme, or else a copy of the
// built-in one in the user's data directory, since a shortcut can only name a file or a theme icon.
// Asked as the launcher makes the shortcut, after it has sent its first page: the theme look-up
// (some milliseconds) then runs while the engine starts the page's renderer.
std::u16string ShortcutIcon()
{
    if (!QIcon::fromTheme(QStringLiteral("korvalin")).isNull())
        return u"korvalin";
    return CopyOfBuiltInIcon(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/korvalin"))
        .toStdU16String();
}

// Qt's own texts, such as the boxes' Yes and No, in the language of the system's locale, from
// the translations installed with Qt; without them, or for a language they lack, in English.
void InstallQtTranslations(QApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(translator);
    else
        delete translator;
}

std::string Variable(const char* name)
{
    return qEnvironmentVariable(name).toStdString();
}

// Asks Qt for the window system the windows need; the choice holds for this process only, so
// that the programs it starts (the default browser) make their own.
class PlatformChoice
{
public:
    PlatformChoice()
    {
        const auto platform = display_platform::ChoosePlatform(
            {Variable("QT_QPA_PLATFORM"), Variable("WAYLAND_DISPLAY"), Variable("DISPLAY")},
            desktop::XServerReachable);
        m_chosen = platform.has_value();
        if (m_chosen)
            qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
    }
    // Once the application object has read it.
    void Forget() const
    {
        if (m_chosen)
            qunsetenv("QT_QPA_PLATFORM");
    }

private:
    bool m_chosen = false;
};

} // namespace

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

FormFactories DefaultFormFactories()
{
    return {
        [](desktop::DesktopServices& services) {
            Form1 = new TForm1(services);
            Form1->FormCreate();
        },
        [](desktop::DesktopServices& services) {
            Form2 = new TForm2(services);
            Form2->SetPortalWindow(Form1);
        },
        [](desktop::DesktopServices&) {
            Form3 = new TForm3();
            if (Form2)
                Form2->SetCloseTipWindow(Form3);
        },
    };
}

int RunApplication(int& argc, char** argv, const FormFactories& factories)
{
    char fallbackName[] = "korvalin";
    char* programName = argc > 0 && argv[0] ? argv[0] : fallbackName;
    const std::string shortName =
        QString::fromLocal8Bit(programName).section('/', -1).toStdString();
    const auto engineLines = browser::ApplyEngineEnvironment(shortName);
    if (!engineLines)
        return 1;
    browser::PrepareEngine();
    // The program takes no arguments: the application object gets its name alone, so that
    // neither Qt's own options (-qwindowtitle, -platform, ...) nor the engine's switches can be
    // given on the command line. The environment still chooses the platform.
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    const PlatformChoice platform;
    const browser::SoftwareOpenGlChoice openGl;
    std::optional<WindowSystemStart> windowSystemStart(std::in_place, shortName);
    QApplication application(qtArgc, qtArgv);
    windowSystemStart.reset();
    platform.Forget();
    openGl.Forget();
    InstallQtTranslations(application);
    browser::ChooseSceneGraph(openGl.Software());
    application.setApplicationVersion(QStringLiteral(KORVALIN_VERSION));
    // Taskbars and the menu entry know the program by these.
    application.setWindowIcon(QIcon(QStringLiteral(":/assets/app/icon.png")));
    application.setDesktopFileName(QStringLiteral(KORVALIN_APP_ID));
    // The title the error box and the tray icon show. As the application's name, not its
    // display name, which Qt would append to every window's caption.
    application.setApplicationName(QString::fromStdString(ApplicationTitleFor(
        QCoreApplication::applicationFilePath().section('/', -1).toStdString())));
    // Closing the main window ends the loop; hiding the game window never does.
    application.setQuitOnLastWindowClosed(false);
    SetExitPreparation(TearDown);
    auto services = desktop::CreateDesktopServices(ShortcutIcon);
    // Said once the program is sure to run: a start without a display says that alone.
    for (const auto& line : *engineLines)
        services->DebugOutput(QString::fromStdString(line).toStdU16String());
    std::optional<LateWindows> lateWindows;
    try {
        factories.createLauncher(*services);
        if (Form1)
            Form1->show();
        lateWindows.emplace(factories, *services, Form1);
        application.exec();
        if (const auto& failure = lateWindows->Failure())
            ShowException(*failure);
    } catch (const std::exception& error) {
        ShowException(QString::fromStdString(ErrorBoxText(error.what())));
    } catch (...) {
        ShowException(QString());
    }
    TearDown();
    return 0;
}
