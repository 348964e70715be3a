#include "common/gui/CentreOnScreen.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

namespace tallomir {

namespace {

const QScreen* ScreenOf(const QWidget& window)
{
    const QScreen* screen = window.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The window manager's frame: known once the window has been shown, guessed before.
QMargins FrameOf(const QWidget& window)
{
    if (window.windowHandle()) {
        const QMargins frame = window.windowHandle()->frameMargins();
        if (!frame.isNull())
            return frame;
    }
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    return {4, 30, 4, 4};
}

// Asks for the whole of its content (a plain scroll area asks for a screenful at most)
// and settles for a little of it.
class ContentScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
    QSize minimumSizeHint() const override { return {32, 32}; }
};

} // namespace

QSize RoomOnScreen(const QWidget& window)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QMargins frame = FrameOf(window);
    const QSize available = screen->availableGeometry().size();
    return {std::max(1, available.width() - frame.left() - frame.right()),
            std::max(1, available.height() - frame.top() - frame.bottom())};
}

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QSize room = RoomOnScreen(window);
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.setMaximumSize(window.maximumSize().boundedTo(room));
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(window.size().boundedTo(room));

    // A window's position is that of its frame.
    const QMargins frame = FrameOf(window);
    QRect outer(QPoint(), window.size().grownBy(frame));
    const QRect available = screen->availableGeometry();
    outer.moveCenter(available.center());
    window.move(std::max(outer.left(), available.left()), std::max(outer.top(), available.top()));
}

QScrollArea* MakeScrollArea(QWidget* content, QWidget* parent)
{
    auto* area = new ContentScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->setFocusPolicy(Qt::NoFocus);   // Tab goes to the controls in it, not to the area
    // The window's colour behind the content, not the base colour of a list.
    area->setBackgroundRole(QPalette::Window);
    area->viewport()->setBackgroundRole(QPalette::Window);
    content->setAutoFillBackground(false);
    return area;
}

} // namespace tallomir
