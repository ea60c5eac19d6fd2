#include "StartUp.h"

#include "app/state/ProcessState.h"
#include "game_window/VezezGameForm.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/SceneGraph.h"
#include "tip_window/VezezShowCloseTipForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>
#include <exception>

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

// What the desktop shortcut shows: the icon installed in the theme, or else a copy of the
// built-in one in the user's data directory, since a shortcut can only name a file or a theme icon.
std::u16string ShortcutIcon()
{
    if (!QIcon::fromTheme(QStringLiteral("korvalin")).isNull())
        return u"korvalin";
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/korvalin");
    const QString path = dir + QStringLiteral("/korvalin.png");
    if (!QFile::exists(path) && QDir().mkpath(dir))
        QFile::copy(QStringLiteral(":/assets/app/icon.png"), path);
    return path.toStdU16String();
}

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
        [](desktop::DesktopServices&) { Form3 = new TForm3(); },
    };
}

int RunApplication(int& argc, char** argv, const FormFactories& factories)
{
    browser::PrepareEngine();
    QApplication application(argc, argv);
    browser::ChooseSceneGraph();
    application.setApplicationVersion(QStringLiteral(KORVALIN_VERSION));
    // Taskbars and the menu entry know the program by these.
    application.setWindowIcon(QIcon(QStringLiteral(":/assets/app/icon.png")));
    application.setDesktopFileName(QStringLiteral("korvalin"));
    // The title the error box and the tray icon show. As the application's name, not its
    // display name, which Qt would append to every window's caption.
    application.setApplicationName(QString::fromStdString(ApplicationTitleFor(
        QCoreApplication::applicationFilePath().section('/', -1).toStdString())));
    // Closing the main window ends the loop; hiding the game window never does.
    application.setQuitOnLastWindowClosed(false);
    auto services = desktop::CreateDesktopServices(ShortcutIcon());
    try {
        factories.createLauncher(*services);
        factories.createGameWindow(*services);
        factories.createTipWindow(*services);
        if (Form1)
            Form1->show();
        application.exec();
    } catch (const std::exception& error) {
        ShowException(QString::fromStdString(ErrorBoxText(error.what())));
    } catch (...) {
        ShowException(QString());
    }
    DestroyForms();
    return 0;
}
