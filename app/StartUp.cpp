#include "StartUp.h"

#include "app/state/ProcessState.h"
#include "game_window/VezezGameForm.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/BrowserEngine.h"
#include "tip_window/VezezShowCloseTipForm.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace {

void ShowException(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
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
        [] {
            Form1 = new TForm1();
            Form1->FormCreate();
        },
        [] { Form2 = new TForm2(); },
        [] { Form3 = new TForm3(); },
    };
}

int RunApplication(int& argc, char** argv, const FormFactories& factories)
{
    browser::PrepareEngine();
    QApplication application(argc, argv);
    application.setApplicationDisplayName(
        QString::fromStdString(ApplicationTitleFor(
            QCoreApplication::applicationFilePath().section('/', -1).toStdString())));
    // Closing the main window ends the loop; hiding the game window never does.
    application.setQuitOnLastWindowClosed(false);
    try {
        factories.createLauncher();
        factories.createGameWindow();
        factories.createTipWindow();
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
