#include "common/gui/CopyKey.h"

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

} // namespace tallomir
