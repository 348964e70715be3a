// The user's guide lists every message the program can show or log, so that its tables
// cannot fall behind: each Russian text of the sources (but the captions of windows and
// controls, the list's own texts and the command line's help) is found in a cell of a
// table under the guide's heading "Сообщения программы", read as the help window renders
// it: a message in the first column, or a variant of one named beside it ("так же: …");
// a %1 of the program's text stands for any text there (the guide writes "…"). A message
// added without its row fails here, and so does a row whose message the program no
// longer has.

#include "app/support/SourceTexts.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace tallomir::testing;

namespace {

const QString SourceRoot = QStringLiteral(TALLOMIR_SOURCE_DIR "/src");
const QString GuideFile = QStringLiteral(TALLOMIR_SOURCE_DIR "/docs/user-guide.md");
const QString MessagesHeading = QStringLiteral("Сообщения программы");

// Calls and names whose Russian texts are captions, labels, tool tips, the names a screen
// reader reads, the grid's and the worksheet's captions, the command line's help or words
// compared with the configuration's values: shown or written, but no message. The event
// log's lines are messages too: the guide tells the clerk to read the log.
const QSet<QString> NotMessageContexts{
    // windows and controls
    "setWindowTitle", "setAccessibleName", "setToolTip", "setText", "QLabel", "QPushButton", "QRadioButton",
    "QCheckBox", "QGroupBox", "QAction", "CommandButton", "DialogButton", "BuddyLabel", "GiveAltShortcut",
    "MakeHeadingLabel", "FileField", "ChooserButton", "ChoiceGroup", "drawText", "chooseFile", "chooseDirectory",
    "setHorizontalHeaderLabels", "addItem", "critical", "MessageCaption", "QuestionCaption", "NotChosen", "units",
    // the columns of the grid and the worksheet, the settings' choices and captions
    "Shows", "Captions", "PriceChoices", "BalanceChoices",
    // the list's own texts and the names a workbook is given
    "NoGroupName", "NoSubgroupName", "store",
    // the command line's help
    "summary", "description", "footer", "DirOption", "ViewOption", "SwitchOption", "QCommandLineOption",
    "CommandPositional", "UsagePrefix", "help", "word",
    // comparisons
    "if", "compare"};

// Single texts of that kind that stand where messages are made too.
const struct {
    const char* file;
    const char* text;
} NotMessages[] = {
    {"stocklist/RowWriter.cpp", "Итого по подгруппе: \""},   // a total row's name
    {"stocklist/RowWriter.cpp", "Итого по группе: \""},
    {"stocklist/StockListPass.cpp", "Остатки на "},          // the balance date's label
    {"common/ProgramPlaces.cpp", "остатки.xlsx"},             // the export's default file
    {"common/gui/FileDialogs.cpp", " байт"},                  // a file's size in the chooser
    {"app/cli/CliMain.cpp", "\nФайл настроек: "},             // tallomir-cli --help
    {"app/cli/CommandLine.cpp", " КОМАНДА --help выводит параметры команды.\n"},
    {"app/cli/ExportCommand.cpp", "второй файл"},              // told as an unknown parameter
    {"app/cli/CommandLine.cpp", "Без --extended/--simple, --show-hidden и --show-zero действуют настройки,\n"
                                "сохраненные в tallomir.cfg.\n"},         // the help of the view options
    {"stocklist/StockListDocument.cpp", "Режим просмотра: расширенный"},   // a printed page's heading
    {"stocklist/StockListDocument.cpp", "Режим просмотра: простой"},
    {"stocklist/print/StockPages.cpp", "Остатки на "},
    {"stocklist/print/StockPages.cpp", "Обновлено "},                      // and its foot
    {"stocklist/print/StockPages.cpp", "Стр. %1 из %2"},
    {"stocklist/ListChanges.cpp", "не было в списке"},   // a changed row's tool tip
    {"stocklist/ListChanges.cpp", "было "},
    {"stocklist/ListChanges.cpp", "стало "},
    {"stocklist/ListChanges.cpp", "нет в списке"},
    {"stocklist/ListChanges.cpp", "Предыдущего списка нет"},   // the line under the grid
    {"stocklist/ListChanges.cpp", "Изменений нет"},
    {"stocklist/ListChanges.cpp", "Изменилось позиций: "},
    {"stocklist/ListChanges.cpp", "с "},
    {"stocklist/ChangesModel.cpp", "нет в списке"},   // a balance the changes window has not
    {"stocklist/gui/TChangesForm.cpp", "упак."},   // samples its columns' widths are measured by
    {"stocklist/gui/TChangesForm.cpp", "нет в списке"},
};

bool IsMessage(const SourceText& text)
{
    if (NotMessageContexts.contains(text.context))
        return false;
    for (const auto& not_ : NotMessages)
        if (text.file == QLatin1String(not_.file) && text.text == QString::fromUtf8(not_.text))
            return false;
    return true;
}

QString Collapsed(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// The pattern a program's text makes: its pieces between the placeholders (%1, %L2),
// blanks at their ends let go, in their order with anything between them.
QRegularExpression PatternOf(const QString& text)
{
    QStringList pieces;
    for (const QString& piece : Collapsed(text).split(QRegularExpression(QStringLiteral("%L?\\d+")))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces << QRegularExpression::escape(trimmed);
    }
    return QRegularExpression(pieces.join(QStringLiteral(".*?")));
}

// The cells of each row of every table below the heading "Сообщения программы", up to
// the next heading of its level, as rendered from the guide's Markdown.
using GuideRow = QStringList;
std::vector<GuideRow> GuideMessages()
{
    QFile file(GuideFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextDocument document;
    document.setMarkdown(QString::fromUtf8(file.readAll()));
    int begin = -1, end = document.characterCount();
    int level = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int heading = block.blockFormat().headingLevel();
        if (heading == 0)
            continue;
        if (begin < 0 && block.text().trimmed() == MessagesHeading) {
            begin = block.position();
            level = heading;
        } else if (begin >= 0 && heading <= level) {
            end = block.position();
            break;
        }
    }
    std::vector<GuideRow> messages;
    if (begin < 0)
        return messages;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table || table->firstPosition() < begin || table->firstPosition() > end)
            continue;
        for (int row = 1; row < table->rows(); ++row) {
            GuideRow cells;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells << Collapsed(cursor.selectedText().replace(QChar::ParagraphSeparator, u' '));
            }
            messages.push_back(cells);
        }
    }
    return messages;
}

QString Where(const SourceText& text)
{
    return text.file + u':' + QString::number(text.line);
}

TEST(GuideMessages, TheSourcesAreReadAsTheCompilerReadsThem)
{
    const QString source = QStringLiteral(
        "// \"Не текст\" в комментарии\n"
        "void f() {\n"
        "    throw Error(QStringLiteral(\"ОШИБКА! Файл %1 \" \"не найден.\").arg(name));\n"
        "    messages.showMessage(QStringLiteral(\"Склад \") + store + u'!');\n"
        "    label->setText(QStringLiteral(\"Готово\"));\n"
        "    const QString tail = QStringLiteral(\"! Обновление \\\"не\\\" произведено!\");\n"
        "    const QString view = mode == Mode::Wide ? QStringLiteral(\"Широкий\") : QString();\n"
        "    return QStringLiteral(R\"(Сырой \"текст\")\");\n"
        "}\n"
        "const Row Rows[] = {{u\"Цена\", 1}};\n");
    const std::vector<SourceText> texts = SourceTextsOf(QStringLiteral("x.cpp"), source);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0].text, QStringLiteral("ОШИБКА! Файл %1 не найден."));
    EXPECT_EQ(texts[0].context, QStringLiteral("Error"));
    EXPECT_EQ(texts[0].line, 3);
    EXPECT_EQ(texts[1].context, QStringLiteral("showMessage"));
    EXPECT_EQ(texts[2].context, QStringLiteral("setText"));
    EXPECT_EQ(texts[3].text, QStringLiteral("! Обновление \"не\" произведено!"));
    EXPECT_EQ(texts[3].context, QStringLiteral("tail"));
    EXPECT_EQ(texts[4].context, QStringLiteral("view"));   // "==" is no assignment
    EXPECT_EQ(texts[5].text, QStringLiteral("Сырой \"текст\""));
    EXPECT_EQ(texts[5].context, QString());
    EXPECT_EQ(texts[6].context, QStringLiteral("Rows"));

    EXPECT_TRUE(PatternOf(texts[0].text).match(QStringLiteral("ОШИБКА! Файл … не найден.")).hasMatch());
    EXPECT_FALSE(PatternOf(texts[0].text).match(QStringLiteral("ОШИБКА! Файл … не прочитан.")).hasMatch());
}

TEST(GuideMessages, EveryMessageOfTheProgramHasItsRowInTheGuide)
{
    const std::vector<GuideRow> rows = GuideMessages();
    ASSERT_GT(rows.size(), 50u) << "no message tables under \"" << MessagesHeading.toStdString() << "\" in "
                               << GuideFile.toStdString();
    std::vector<SourceText> messages;
    for (SourceText& text : SourceTextsBelow(SourceRoot))
        if (IsMessage(text))
            messages.push_back(std::move(text));
    ASSERT_GT(messages.size(), 100u);

    QStringList missing;
    QSet<qsizetype> used;
    for (const SourceText& message : messages) {
        const QRegularExpression pattern = PatternOf(message.text);
        bool found = false;
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (const QString& cell : rows[row])
                if (pattern.match(cell).hasMatch()) {
                    found = true;
                    used.insert(qsizetype(row));
                }
        if (!found)
            missing << Where(message) + QStringLiteral(" [") + message.context + QStringLiteral("]: ")
                           + QString(message.text).replace(QRegularExpression(QStringLiteral("%L?\\d+")), QStringLiteral("…"));
    }
    EXPECT_TRUE(missing.isEmpty())
        << missing.size() << " message(s) of the program without a row in the tables of \"" << MessagesHeading.toStdString()
        << "\" of docs/user-guide.md (message, cause, what to do; \"…\" for a variable part). A text that is no "
           "message (a caption, a label) goes into NotMessageContexts or NotMessages of this test instead:\n"
        << missing.join(u'\n').toStdString();

    QStringList stale;
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (!used.contains(qsizetype(row)))
            stale << rows[row].constFirst();
    EXPECT_TRUE(stale.isEmpty()) << "rows of the guide's message tables that no text of the program makes:\n"
                                 << stale.join(u'\n').toStdString();
}

} // namespace
