/*
 * Builds a Yes/No message box, either handed to the caller or run at once for a bool.
 */
#include "YesNoBox.h"

#include <QString>

std::unique_ptr<QMessageBox> NewYesNoBox(QWidget* parent, const QString& caption,
                                         const QString& text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, caption, text,
                                             QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::Yes);
    return box;
}

bool AskYesNoBox(QWidget* parent, const QString& caption, const QString& text)
{
    // The temporary box outlives exec(); Escape or closing it counts as No, giving false.
    return NewYesNoBox(parent, caption, text)->exec() == QMessageBox::Yes;
}
