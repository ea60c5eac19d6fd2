/*
 * Swaps Qt's message handler for the lifetime of a guard object. Hold queues ordinary messages and
 * turns a fatal one into the no-display line and an immediate exit; the destructor replays the
 * queue in order. Qt takes a plain function as handler, so the state is global and only one guard
 * may live at a time.
 */
#include "WindowSystemStart.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

struct HeldMessage
{
    QtMsgType type;
    QString category;
    QString text;
};

std::string g_programName;
std::vector<HeldMessage> g_held;
QtMessageHandler g_previous = nullptr;

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        // The category is copied because the context's pointer need not outlast this call.
        g_held.push_back({type, QString::fromUtf8(context.category), text});
        return;
    }
    const std::string line =
        NoDisplayLine(g_programName, qEnvironmentVariable("DISPLAY").toStdString());
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // Leaves before Qt can abort; no destructors run, so the messages held so far are dropped.
    std::_Exit(1);
}

} // namespace

std::string NoDisplayLine(const std::string& programName, const std::string& display)
{
    if (display.empty())
        return programName +
               ": no display to open: DISPLAY is not set; start it in a desktop session";
    return programName + ": cannot open the display " + display + "; start it in a desktop session";
}

WindowSystemStart::WindowSystemStart(std::string programName)
{
    g_programName = std::move(programName);
    g_held.clear();
    g_previous = qInstallMessageHandler(Hold);
}

WindowSystemStart::~WindowSystemStart()
{
    // Restored first, so that messages logged during the replay are not queued again.
    qInstallMessageHandler(g_previous);
    for (const HeldMessage& message : std::exchange(g_held, {})) {
        // The context keeps only a pointer, so these bytes must outlive its use.
        const QByteArray category = message.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        if (g_previous)
            g_previous(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n",
                         qPrintable(qFormatLogMessage(message.type, context, message.text)));
    }
}
