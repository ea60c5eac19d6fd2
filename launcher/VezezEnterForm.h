#pragma once

#include <QWidget>

// The launcher: the first window and the application's main window.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    TForm1();

    // Runs once, right after construction, during start-up.
    void FormCreate();

protected:
    void closeEvent(QCloseEvent* event) override;
};
