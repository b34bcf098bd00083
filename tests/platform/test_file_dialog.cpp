// The save dialog the program shows: the filter's extension is its default suffix, and its own
// question about replacing a file is asked of the completed name.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Types name into the dialog and presses Save; a question the dialog asks is answered with
// answer and its text kept in asked.
bool typeAndSave(QFileDialog& dialog, const QString& name, QMessageBox::StandardButton answer, QStringList& asked)
{
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                asked << box->text();
                box->button(answer)->click();
            }
        }
    });
    answering.start(0);
    dialog.setResult(QDialog::Rejected);
    dialog.selectFile(name);
    static_cast<QDialog&>(dialog).accept();   // the Save button
    answering.stop();
    return dialog.result() == QDialog::Accepted;
}

TEST(SaveFileDialog, TheFiltersExtensionIsAddedBeforeTheDialogAsksToReplace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("pass.pdf"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 an earlier report");
    f.close();

    const QString suggested = dir.filePath(QStringLiteral("Job - Quorvanel report.pdf"));
    auto dialog = Platform::MakeSaveFileDialog(QStringLiteral("Save PDF Report"), suggested,
                                               QStringLiteral("pdf (*.pdf)"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save PDF Report"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("pdf"));
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(dialog->selectedFiles(), QStringList{suggested});

    // "pass" names pass.pdf: the dialog asks about it and, answered No, stays open.
    QStringList asked;
    EXPECT_FALSE(typeAndSave(*dialog, QStringLiteral("pass"), QMessageBox::No, asked));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("pass.pdf"))) << asked[0].toStdString();
    EXPECT_EQ(readAll(existing), QByteArray("%PDF-1.4 an earlier report"));

    asked.clear();
    EXPECT_TRUE(typeAndSave(*dialog, QStringLiteral("pass"), QMessageBox::Yes, asked));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(dialog->selectedFiles(), QStringList{existing});

    // A new name is taken without a question, completed the same way.
    asked.clear();
    EXPECT_TRUE(typeAndSave(*dialog, QStringLiteral("fresh"), QMessageBox::No, asked));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(dialog->selectedFiles(), QStringList{dir.filePath(QStringLiteral("fresh.pdf"))});

    // A filter without an extension gives no suffix.
    EXPECT_TRUE(Platform::MakeSaveFileDialog(QStringLiteral("x"), suggested, QString())->defaultSuffix().isEmpty());
}

} // namespace
