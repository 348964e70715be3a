/*
 * Shows a Markdown guide in a text browser, with a find bar and links that work inside the text.
 * Opening the window loads the file if its stamp has changed, gives the headings anchors and then
 * scales the pictures to the text width. Later resizes pass through the event filter and a
 * zero-length timer into the same scaling step. That step shares the remembered top position and a
 * guard flag with the scroll bar handler, so the reader's place survives a new layout.
 */
#include "app/gui/THelpForm.h"

#include "common/gui/CentreOnScreen.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tallomir {

namespace {

// The anchor of a heading as GitHub makes it, so that the contents' links work both there
// and here: lower case, letters, digits, "-" and "_" kept, blanks made "-", the rest dropped.
QString HeadingAnchor(const QString& heading)
{
    // "Печать: F1 и F2" becomes "печать-f1-и-f2", the colon being dropped. Blanks are not merged:
    // "A - B" gives "a---b", one hyphen for each blank and one for the hyphen itself.
    QString anchor;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c == u' ')
            anchor += u'-';
    }
    return anchor;
}

// Gives the text of each non-empty heading an anchor name, which is what scrollToAnchor looks for
// when a link of the contents is clicked. It must run after each setMarkdown, since that replaces
// the document and the names with it.
void NameHeadings(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty())
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat named;
        named.setAnchor(true);
        named.setAnchorNames({HeadingAnchor(block.text())});
        // Merging adds the anchor properties and leaves the heading's font and size; setting the
        // format would wipe them.
        cursor.mergeCharFormat(named);
    }
}

// Path, size and modification time joined by "|", a cheap sign that the guide has changed without
// reading it. The result always contains the separators, so it can't equal an empty loadedStamp_,
// which therefore means "load again".
QString StampOf(const QFileInfo& file)
{
    return file.absoluteFilePath() + u'|' + QString::number(file.size()) + u'|'
           + file.lastModified().toString(Qt::ISODateWithMs);
}

} // namespace

// Qt::Window makes this a window of its own although it has a parent. The guide is not read here;
// that happens at the first showGuide().
THelpForm::THelpForm(QString guideFile, QWidget* parent)
    : QWidget(parent, Qt::Window), guideFile_(std::move(guideFile))
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Справка: руководство пользователя"));
    resize(940, 720);

    GuideText = new QTextBrowser(this);
    GuideText->setObjectName(QStringLiteral("GuideText"));
    GuideText->setAccessibleName(QStringLiteral("Руководство пользователя"));
    // Stops the browser from following links by itself; the anchorClicked handler below decides
    // what each link does.
    GuideText->setOpenLinks(false);
    // The match stays marked while the focus is in the find field.
    QPalette palette = GuideText->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    GuideText->setPalette(palette);
    // The guide is long: its scroll bar stays, so that fitting the pictures to the text's
    // width never makes the width change again.
    GuideText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The pictures follow the text's width, once the resizing is over.
    fitTimer_ = new QTimer(this);
    // A single shot with no delay: a burst of resize events restarts the timer and ends in one
    // fitting when control returns to the event loop.
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(0);
    connect(fitTimer_, &QTimer::timeout, this, &THelpForm::fitImages);
    GuideText->viewport()->installEventFilter(this);
    connect(GuideText->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Remembers the text position at the top left of the view as the reader scrolls. Scrolling
        // caused by fitImages is ignored, or a passing position in the middle of a layout would
        // replace the one to be restored.
        if (!fitting_)
            topPosition_ = GuideText->cursorForPosition(QPoint(0, 0)).position();
    });
    connect(GuideText, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // A bare "#name" scrolls within the guide, and a link with a scheme goes to the desktop's
        // handler. A relative link to another file, such as "other.md", matches neither branch and
        // does nothing.
        if (link.isRelative() && link.path().isEmpty() && link.hasFragment())
            GuideText->scrollToAnchor(link.fragment());
        else if (!link.isRelative())
            QDesktopServices::openUrl(link);
    });

    FindBar = new QWidget(this);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    auto* findLabel = new QLabel(QStringLiteral("Най&ти:"), FindBar);
    FindEdit = new QLineEdit(FindBar);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setAccessibleName(QStringLiteral("Найти в руководстве"));
    FindEdit->installEventFilter(this);
    findLabel->setBuddy(FindEdit);
    FindNextBtn = new QPushButton(QStringLiteral("Найти &далее"), FindBar);
    FindNextBtn->setObjectName(QStringLiteral("FindNextBtn"));
    FindNextBtn->setToolTip(QStringLiteral("Следующее место (Enter, F3); предыдущее - Shift+Enter"));
    connect(FindNextBtn, &QPushButton::clicked, this, [this] { findNext(); });
    FindStatus = new QLabel(FindBar);
    FindStatus->setObjectName(QStringLiteral("FindStatus"));
    auto* findLayout = new QHBoxLayout(FindBar);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(findLabel);
    findLayout->addWidget(FindEdit, 1);
    findLayout->addWidget(FindNextBtn);
    findLayout->addWidget(FindStatus);
    FindBar->hide();

    CloseBtn = new QPushButton(QStringLiteral("&Закрыть"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(FindBar, 1);
    bottom->addStretch(0);
    bottom->addWidget(CloseBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(GuideText, 1);
    layout->addLayout(bottom);
    setTabOrder(GuideText, FindEdit);
    setTabOrder(FindEdit, FindNextBtn);
    setTabOrder(FindNextBtn, CloseBtn);

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &THelpForm::openFind);
    auto* next = new QShortcut(QKeySequence::FindNext, this);
    connect(next, &QShortcut::activated, this, [this] { findNext(); });
    auto* previous = new QShortcut(QKeySequence::FindPrevious, this);
    connect(previous, &QShortcut::activated, this, [this] { findNext(true); });
}

void THelpForm::setGuideFile(const QString& guideFile)
{
    guideFile_ = guideFile;
    // Clearing the stamp makes the next showGuide() read the new file; the text on display is not
    // touched until then.
    loadedStamp_.clear();
}

void THelpForm::showGuide()
{
    loadGuide();
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    // Asking for the guide again while typing in the find field does not take the focus away from
    // it.
    if (!FindEdit->hasFocus())
        GuideText->setFocus();
}

void THelpForm::loadGuide()
{
    const QFileInfo info(guideFile_);
    const QString stamp = StampOf(info);
    // An unchanged guide is not set again, which keeps the reader's scroll position and selection.
    if (stamp == loadedStamp_)
        return;
    QFile file(guideFile_);
    // The reason is shown in place of the text, and the stamp stays empty so that each later
    // opening tries the file again.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        GuideText->setPlainText(QStringLiteral("Руководство пользователя не найдено: нет файла %1.").arg(guideFile_));
        loadedStamp_.clear();
        return;
    }
    // Lets relative picture names in the guide resolve against the guide's own directory; set
    // before the text that uses them.
    GuideText->setSearchPaths({info.absolutePath()});
    GuideText->setMarkdown(QString::fromUtf8(file.readAll()));
    // The old position belongs to the text just replaced; fitImages would otherwise scroll the new
    // one to it.
    topPosition_ = 0;
    NameHeadings(*GuideText->document());
    // Before the pictures are fitted: the scroll bar they bring narrows the text again.
    loadedStamp_ = stamp;
    fitImages();
}

void THelpForm::fitImages()
{
    QTextDocument& document = *GuideText->document();
    // The width left for a picture, and at least 120: a viewport of 900 with a document margin of
    // 4 leaves 900 - 8 - 8 = 884.
    const qreal room = std::max(120.0, GuideText->viewport()->width() - 2 * document.documentMargin() - 8);
    fitting_ = true;
    bool changed = false;
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(image.name()));
            QImage drawn = picture.value<QImage>();
            if (drawn.isNull())
                drawn = GuideText->loadResource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
            // A picture that could not be loaded has no size to scale from, and the height below
            // divides by its width; its format is left alone.
            if (drawn.isNull())
                continue;
            // Measured from the picture's natural size, so one that was shrunk grows back with the
            // window but not beyond its own width. With room for 884, a 1200 by 600 picture
            // becomes 884 by 442, and a 300 wide one stays 300.
            const qreal width = std::min<qreal>(drawn.width(), room);
            // Skipping pictures that already fit leaves `changed` false when nothing moved and
            // saves the full layout below.
            if (qFuzzyCompare(image.width(), width))
                continue;
            image.setWidth(width);
            image.setHeight(width * drawn.height() / drawn.width());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
            changed = true;
        }
    }
    // A changed format lays out only its own block again; the blocks after it, moved
    // down or up, would keep their old places (and paint nothing where they were not
    // laid out yet) until the whole text is laid out anew.
    if (changed)
        document.markContentsDirty(0, document.characterCount());
    // What the reader saw at the top stays there, however the lines and pictures above it
    // changed with the width.
    if (topPosition_ > 0) {
        QTextCursor top(&document);
        // The limit keeps the position inside the document, whose last valid cursor position is
        // one less than its character count.
        top.setPosition(std::min(topPosition_, document.characterCount() - 1));
        QScrollBar& bar = *GuideText->verticalScrollBar();
        // cursorRect is relative to the viewport, so its top is the distance the remembered text
        // has drifted. If it now lies at -40 with the bar at 500, the bar goes to 460 and the text
        // is at the top again.
        bar.setValue(bar.value() + GuideText->cursorRect(top).top());
    }
    // Cleared after the bar has been moved, so that the move itself does not change topPosition_.
    fitting_ = false;
}

void THelpForm::openFind()
{
    FindBar->show();
    FindEdit->setFocus(Qt::ShortcutFocusReason);
    FindEdit->selectAll();
}

// The search text stays in the hidden field, so F3 goes on finding it with the bar closed.
void THelpForm::closeFind()
{
    FindBar->hide();
    FindStatus->clear();
    GuideText->setFocus();
}

bool THelpForm::findNext(bool backward)
{
    const QString text = FindEdit->text();
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // Searches onward from the browser's cursor and selects the match, so repeated calls step from
    // one place to the next.
    bool found = GuideText->find(text, flags);
    if (!found) {
        // Round the end to the other one, as the user reads on from the top.
        const QTextCursor before = GuideText->textCursor();
        QTextCursor edge(GuideText->document());
        edge.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        GuideText->setTextCursor(edge);
        found = GuideText->find(text, flags);
        // The wrapped search began by moving the cursor to the edge; with no match anywhere the
        // reader's cursor and selection are put back. A single match is found again by wrapping
        // and counts as found.
        if (!found)
            GuideText->setTextCursor(before);
    }
    FindStatus->setText(found ? QString() : QStringLiteral("Не найдено"));
    return found;
}

bool THelpForm::eventFilter(QObject* watched, QEvent* event)
{
    // An empty stamp means no guide is loaded, so there are no pictures to fit.
    if (watched == GuideText->viewport() && event->type() == QEvent::Resize && !loadedStamp_.isEmpty())
        fitTimer_->start();
    if (watched == FindEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter looks forward and Shift+Enter backward; returning true afterwards ends the
            // key's handling here.
            findNext(key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Escape works in two steps: the first press closes an open find bar, the next one the window.
void THelpForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (FindBar->isVisible())
            closeFind();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void THelpForm::showEvent(QShowEvent* event)
{
    // Centred at the first showing alone; later openings keep the place where the user left the
    // window.
    if (!centred_) {
        CentreOnScreen(*this);
        centred_ = true;
    }
    QWidget::showEvent(event);
}

} // namespace tallomir
