#pragma once
// Files and messages of the snapshot tests.

#include "common/UserMessages.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallomir::testing {

struct RecordedMessages : UserMessages {
    void showMessage(const QString& text) override { shown.append(text); }
    QStringList shown;
};

inline void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
    // QFile keeps the bytes until the close, which reports nothing: a full disk would
    // show up later as a short or empty file, far from its cause.
    ASSERT_TRUE(f.flush()) << path.toStdString() << ": " << f.errorString().toStdString();
}

inline QByteArray Read(const QString& path)
{
    QFile f(path);
    // The marker tells a file that cannot be opened from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A program directory with its snapshot directory Temp1 and templates, and an accounting
// tree with every table but the month's balance table.
class SnapshotTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // filePath() adds no closing slash, and names are appended directly to these paths.
        accounting = root.filePath(QStringLiteral("acc")) + u'/';
        program = root.filePath(QStringLiteral("prog")) + u'/';
        snapshot = program + QStringLiteral("Temp1/");
        QDir().mkpath(snapshot);
        for (const char* name : {"dbf_s/sc_pdr.dbf", "dbf_s/mc_gr.dbf", "dbf_s/mc_pgr.dbf", "dbf_ck/ck_nspr.dbf"})
            Write(accounting + QString::fromLatin1(name), QByteArray("table ") + name);
        Write(program + QStringLiteral("alx_ost.alx"), "stock template");
        Write(program + QStringLiteral("alx_edizm.alx"), "unit template");
    }

    QTemporaryDir root;
    QString accounting, program, snapshot;
};

} // namespace tallomir::testing
