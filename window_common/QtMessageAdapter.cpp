#include "QtMessageAdapter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <stdexcept>

using namespace message_filter;

QtMessageAdapter::QtMessageAdapter(QObject& application) : QObject(&application)
{
    application.installEventFilter(this);
}

QtMessageAdapter& QtMessageAdapter::ForApplication()
{
    // The adapter goes with the application object; a later application gets a new one.
    static QPointer<QtMessageAdapter> adapter;
    if (!adapter) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            throw std::logic_error("The message filter needs the application object");
        adapter = new QtMessageAdapter(*application);
    }
    return *adapter;
}

void QtMessageAdapter::InstallMessageFilter(Handler handler, InsideBrowser insideBrowser,
                                            KeyRouting routing)
{
    m_filter = {std::move(handler), std::move(insideBrowser), routing};
}

std::uint32_t QtMessageAdapter::VirtualKey(int qtKey)
{
    // Qt numbers letters and digits by their ASCII capitals, as the virtual keys do.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<std::uint32_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + static_cast<std::uint32_t>(qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    default:
        return 0;
    }
}

namespace {

std::optional<std::uint32_t> MessageNumber(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
        return WM_KEYDOWN;
    case QEvent::KeyRelease:
        // A held key repeats its press alone; the releases Qt reports between the repeats
        // have no counterpart.
        if (static_cast<const QKeyEvent&>(event).isAutoRepeat())
            return std::nullopt;
        return WM_KEYUP;
    case QEvent::ContextMenu:
        return WM_CONTEXTMENU;
    default:
        break;
    }
    const auto* mouse = dynamic_cast<const QMouseEvent*>(&event);
    if (!mouse || mouse->button() != Qt::RightButton)
        return std::nullopt;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        return WM_RBUTTONDOWN;
    case QEvent::MouseButtonDblClick:
        return WM_RBUTTONDBLCLK;
    case QEvent::NonClientAreaMouseButtonPress:
        return WM_NCRBUTTONDOWN;
    case QEvent::NonClientAreaMouseButtonDblClick:
        return WM_NCRBUTTONDBLCLK;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<Message> QtMessageAdapter::MessageFor(const QEvent& event)
{
    const auto number = MessageNumber(event);
    if (!number)
        return std::nullopt;
    Message message;
    message.message = *number;
    message.ctrlDown =
        static_cast<const QInputEvent&>(event).modifiers().testFlag(Qt::ControlModifier);
    if (const auto* key = dynamic_cast<const QKeyEvent*>(&event)) {
        message.wParam = VirtualKey(key->key());
        message.lParamBit31 = event.type() == QEvent::KeyRelease;
    }
    return message;
}

bool QtMessageAdapter::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_filter.handler || !event->spontaneous() || !watched->isWidgetType())
        return false;
    // A modal box of the program keeps its input to itself, as a system message box does: F5
    // or F9 there must not reload or hide the window behind it.
    if (QApplication::activeModalWidget())
        return false;
    auto message = MessageFor(*event);
    if (!message)
        return false;
    // A handler may fill the slot anew while it runs; this event stays with the one it met.
    const Filter filter = m_filter;
    message->targetInsideBrowser = filter.insideBrowser && filter.insideBrowser(watched);
    message->routed = filter.routing == KeyRouting::IntoBrowser && message->message == WM_KEYDOWN &&
                      message->targetInsideBrowser;
    const bool handled = filter.handler(*message);
    // The routing delivers a key press to the page by letting it go on; being handled then
    // only spares it a second delivery, which an event never gets here.
    if (!handled || message->routed)
        return false;
    event->accept();
    return true;
}
