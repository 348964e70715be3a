// Without a display the program says how to run it instead of failing inside Qt.

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// Starts the built tallomir binary as a child process, stripped of the variables that lead it to a
// screen, and checks its exit code and the advice on its standard error.
TEST(NoDisplayTest, ExplainsAndExitsWithTwo)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // An inherited platform such as offscreen would let Qt start with no display at all.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TALLOMIR_BIN_DIR "/tallomir"), {});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("не найден графический дисплей"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("xvfb-run")));
    EXPECT_TRUE(said.contains(QStringLiteral("tallomir-cli show")));
}
