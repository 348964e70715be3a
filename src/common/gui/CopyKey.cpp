#include "common/gui/CopyKey.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace tallomir {

namespace {

class CopyKeyFilter : public QObject {
public:
    CopyKeyFilter(QObject* parent, std::function<void()> copy) : QObject(parent), copy_(std::move(copy)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            copy_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> copy_;
};

} // namespace

void CatchCopyKey(QWidget* view, std::function<void()> copy)
{
    view->installEventFilter(new CopyKeyFilter(view, std::move(copy)));
}

void AddCopyCommand(QWidget* view, const std::function<void()>& copy)
{
    auto* action = new QAction(QStringLiteral("Копировать"), view);
    action->setObjectName(QStringLiteral("CopyAction"));
    action->setShortcut(QKeySequence::Copy);
    action->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(action, &QAction::triggered, view, copy);
    view->addAction(action);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    CatchCopyKey(view, copy);
}

} // namespace tallomir
