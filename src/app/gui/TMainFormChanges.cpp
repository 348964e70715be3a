// The changes since the previous list on the main window: the marks of the grid, the line
// under it and the changes window.

#include "app/gui/TMainForm.h"

#include "config/TaskTable.h"
#include "stocklist/ChangeMarks.h"
#include "stocklist/ExportSession.h"
#include "stocklist/ListChanges.h"
#include "stocklist/gui/StockGridDelegate.h"
#include "stocklist/gui/TChangesForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

namespace tallomir {

// Turns the result of a refresh into cell marks, a text line and an enabled button, and opens the
// changes window from them. A refresh that succeeds passes its changes to showListChanges after
// the grid has its new rows; one that fails ends in clearListChanges. Both keep shownChanges_, the
// marks, the line and the button in step. buildChangesLine has to run first, once the grid's
// delegate exists, because the other methods use the marks and widgets it creates without checking
// them.
QLayout* TMainForm::buildChangesLine()
{
    DataGridMarks = std::make_unique<GridChangeMarks>();
    // The form owns the marks, the delegate gets a plain pointer. Later updates change this same
    // object in place, so the pointer stays valid.
    DataGridDelegate->setMarks(DataGridMarks.get());
    ChangesLine = new QLabel(this);
    ChangesLine->setObjectName(QStringLiteral("ChangesLine"));
    ChangesLine->setTextFormat(Qt::RichText);
    ChangesLine->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    ChangesLine->setToolTip(QStringLiteral("Показать изменения (Ctrl+I)"));
    connect(ChangesLine, &QLabel::linkActivated, this, [this] { RunCommand([this] { ChangesBtnClick(); }); });
    ChangesBtn = new QPushButton(QStringLiteral("Изм&енения…"), this);
    ChangesBtn->setObjectName(QStringLiteral("ChangesBtn"));
    ChangesBtn->setToolTip(QStringLiteral("Изменения с предыдущего списка (Ctrl+I)"));
    ChangesBtn->setEnabled(false);
    connect(ChangesBtn, &QPushButton::clicked, this, [this] { RunCommand([this] { ChangesBtnClick(); }); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this);
    shortcut->setObjectName(QStringLiteral("ChangesShortcut"));
    connect(shortcut, &QShortcut::activated, this, [this] { RunCommand([this] { ChangesBtnClick(); }); });

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(ChangesLine, 1);
    line->addWidget(ChangesBtn);
    return line;
}

void TMainForm::showListChanges(const ListChanges& changes)
{
    shownChanges_ = changes;
    const StockKinds kinds = Windows.Session ? Windows.Session->job().kinds() : StockKinds{};
    DataGridMarks->set(changes, kinds);
    const QString text = ChangesLineText(changes, QDateTime::currentDateTime());
    // The label renders rich text, so the text is escaped: a "<" in it becomes "&lt;". Only a list
    // that was compared gets the link.
    ChangesLine->setText(changes.compared ? QStringLiteral("<a href=\"changes\">") + text.toHtmlEscaped()
                                                + QStringLiteral("</a>")
                                          : text.toHtmlEscaped());
    ChangesLine->setAccessibleName(text);
    ChangesBtn->setEnabled(changes.compared);
    DataGrid->viewport()->update();
}

void TMainForm::clearListChanges()
{
    shownChanges_ = {};
    DataGridMarks->clear();
    ChangesLine->clear();
    ChangesLine->setAccessibleName({});
    ChangesBtn->setEnabled(false);
}

const ListChanges& TMainForm::ShownChanges() const
{
    return shownChanges_;
}

const GridChangeMarks& TMainForm::GridMarks() const
{
    return *DataGridMarks;
}

void TMainForm::ChangesBtnClick()
{
    if (!ChangesBtn->isEnabled())
        return;
    if (Windows.ChangesForm) {
        // The store on screen, which may differ from the selector's. Task rows start at 1: store
        // index 0 reads row 1.
        const QString store = Tasks.cell(TaskTable::ColName, shownStoreIndex_ + 1);
        Windows.ChangesForm->setChanges(shownChanges_, store, QDateTime::currentDateTime());
        Windows.ChangesForm->showChanges();
    }
    FocusGrid();
}

} // namespace tallomir
