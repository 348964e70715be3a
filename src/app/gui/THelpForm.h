#pragma once
// The user's guide in a window of its own beside the main window: the guide's Markdown
// rendered with its pictures (which lie beside it), the contents' links leading to their
// sections. Ctrl+F opens a find field: Enter finds the next match (from the top again
// after the last), Shift+Enter the one before; Escape closes the field, then the window.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTimer;

namespace tallomir {

class THelpForm : public QWidget {
    Q_OBJECT
public:
    // guideFile: the guide's Markdown file (UserGuideFile of the program's places).
    explicit THelpForm(QString guideFile, QWidget* parent = nullptr);

    void setGuideFile(const QString& guideFile);
    // Shows the window with the guide (read again when the file has changed), raised and
    // active, the text having the focus.
    void showGuide();
    // Ctrl+F: the find field, shown and focused, its text selected.
    void openFind();
    // Selects the next match of the find field's text after the selection (before it with
    // `backward`), starting over at the other end; false, and "Не найдено", when the
    // guide has none.
    bool findNext(bool backward = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadGuide();
    void closeFind();
    // Pictures no wider than the text's width, none larger than drawn.
    void fitImages();

    QString guideFile_;
    QString loadedStamp_;   // what was read: the file's name, size and change time
    bool centred_ = false;
    QTimer* fitTimer_ = nullptr;
    bool fitting_ = false;
    int topPosition_ = 0;   // the text at the top of the window, kept across a change of width

    QTextBrowser* GuideText = nullptr;
    QWidget* FindBar = nullptr;
    QLineEdit* FindEdit = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QLabel* FindStatus = nullptr;
    QPushButton* CloseBtn = nullptr;
};

} // namespace tallomir
