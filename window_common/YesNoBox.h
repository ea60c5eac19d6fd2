#pragma once

#include <QMessageBox>
#include <memory>

class QString;
class QWidget;

// The program's questions: a box owned by the window, with the caption and the text, no icon,
// Yes and No. Yes is the default on every desktop: the platform theme's button order alone
// would make No the default where buttons are laid out GNOME-style.
std::unique_ptr<QMessageBox> NewYesNoBox(QWidget* parent, const QString& caption,
                                         const QString& text);

// Asks in such a box, modally; true for Yes.
bool AskYesNoBox(QWidget* parent, const QString& caption, const QString& text);
