/*
 * Shows a page's script dialogs as non-modal boxes and makes each call wait in a nested event
 * loop. Alert, Confirm and Prompt first ask Opens, then hand a box to Run, which gives back the
 * answer and disposes of the box. Leaving and CloseOpen can end the wait from outside, since
 * events still run meanwhile.
 */
#include "PageDialogs.h"

#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace browser {
namespace {

QMessageBox* NewBox(QWidget& owner, const QString& caption, const QString& text,
                    QMessageBox::StandardButtons buttons)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, caption, text, buttons, owner.window());
    // A page's text is shown as it is, never as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

PageDialogs::PageDialogs(QWidget& owner) : m_owner(owner)
{
    m_clock.start();
}

void PageDialogs::Alert(const QString& text)
{
    if (!Opens())
        return;
    Run(NewBox(m_owner, QStringLiteral("提示"), text, QMessageBox::Ok), [] { return true; });
}

bool PageDialogs::Confirm(const QString& text)
{
    if (!Opens())
        return false;
    QMessageBox* box =
        NewBox(m_owner, QStringLiteral("确认"), text, QMessageBox::Ok | QMessageBox::Cancel);
    // A box closed in any way other than its OK button counts as refused.
    return Run(box, [box] { return box->clickedButton() == box->button(QMessageBox::Ok); });
}

bool PageDialogs::Prompt(const QString& text, const QString& value, QString* result)
{
    if (!Opens())
        return false;
    auto* input = new QInputDialog(m_owner.window());
    input->setWindowTitle(QStringLiteral("输入"));
    input->setLabelText(text);
    input->setTextValue(value);
    QString typed;
    const bool accepted = Run(input, [input, &typed] {
        // The text is read inside the callback, while the box surely still exists; after a cancel,
        // result keeps what it held.
        typed = input->textValue();
        return input->result() == QDialog::Accepted;
    });
    if (accepted && result)
        *result = typed;
    return accepted;
}

bool PageDialogs::Opens()
{
    // While the page is being left the counter is not asked, so those dialogs do not count towards
    // its limit.
    return !m_leaving && m_counter.Opens(NowMs());
}

void PageDialogs::Leaving()
{
    m_leaving = true;
    CloseOpen();
}

void PageDialogs::NewDocument()
{
    m_leaving = false;
    m_counter.NewDocument();
}

void PageDialogs::CloseOpen()
{
    // Walks a copy, because rejecting a box emits signals whose handlers could change the list.
    for (const QPointer<QDialog>& box : QList(m_open))
        if (box)
            box->reject();
}

bool PageDialogs::Run(QDialog* box, const std::function<bool()>& accepted)
{
    QPointer<QDialog> shown(box);
    box->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    // The owner's window deletes its boxes when it goes; without this connection the loop would
    // then wait for ever.
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    m_open.append(shown);
    box->show();
    loop.exec();
    m_open.removeOne(shown);
    // Boxes destroyed while they waited leave null pointers behind, which would make Open report a
    // box that is gone.
    m_open.removeAll(QPointer<QDialog>());
    m_counter.Closed(NowMs());
    // The callback uses the raw box pointer, so it runs only if the box survived the loop; a
    // destroyed box counts as cancelled.
    const bool answer = shown && accepted();
    if (shown)
        box->deleteLater();
    return answer;
}

} // namespace browser
