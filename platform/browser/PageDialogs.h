#pragma once

#include "RecoveryRules.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace browser {

// A page's JavaScript dialogs (alert, confirm, prompt). Each is a box of its own that holds no
// window's input: while it waits for the player, the windows' buttons and keys keep working.
// The page waits for the answer, as a script's dialog makes it wait. A page that opens dialogs
// without end has them answered at once, unseen, after a few (DialogCounter).
class PageDialogs
{
public:
    // The boxes belong to the owner's window.
    explicit PageDialogs(QWidget& owner);

    void Alert(const QString& text);
    bool Confirm(const QString& text);
    // The text typed goes to result when the player accepts.
    bool Prompt(const QString& text, const QString& value, QString* result);

    // Whether a box waits for the player.
    bool Open() const { return !m_open.isEmpty(); }
    // Closes the open boxes as if the player had cancelled them: the page moves on.
    void CloseOpen();
    // The program leaves the page (a reload, another address): the open boxes close, and the
    // page's dialogs are answered at once, unseen, until its next document or the end of the
    // load. The engine commits the new document only once the old one is out of its dialog,
    // so one more box of the old page would hold the reload up until the player closed it.
    void Leaving();
    // The page holds a new document.
    void NewDocument();
    // The page's load has ended, its new document there or not.
    void LoadEnded() { m_leaving = false; }

private:
    // Whether a dialog opened now is shown.
    bool Opens();
    // Shows the box and waits for it to close, the event loop going on; whether it was accepted.
    bool Run(QDialog* box, const std::function<bool()>& accepted);
    std::int64_t NowMs() const { return m_clock.elapsed(); }

    QWidget& m_owner;
    DialogCounter m_counter;
    // A frame of the page in a renderer of its own may open a box while one waits.
    QList<QPointer<QDialog>> m_open;
    QElapsedTimer m_clock;
    bool m_leaving = false;
};

} // namespace browser
