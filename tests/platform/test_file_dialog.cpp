// The save dialog the program shows: the filter's extension is its default suffix, and its own
// question about replacing a file is asked of the completed name.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers each question box that shows while it lives with answer, keeping the question's
// text and whether No was its default button.
class Answering {
public:
    explicit Answering(QMessageBox::StandardButton a) : answer(a)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    asked << box->text();
                    defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
                    box->button(answer)->click();
                }
            }
        });
        timer_.start(0);
    }

    QMessageBox::StandardButton answer;
    QStringList asked;
    bool defaultIsNo = false;

private:
    QTimer timer_;
};

// Types name into the dialog and presses Save; a question the dialog asks is answered with
// answer and its text kept in asked.
bool typeAndSave(QFileDialog& dialog, const QString& name, QMessageBox::StandardButton answer, QStringList& asked)
{
    Answering answering(answer);
    dialog.setResult(QDialog::Rejected);
    dialog.selectFile(name);
    static_cast<QDialog&>(dialog).accept();   // the Save button
    asked << answering.asked;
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

// Typing "report.v2" with both report.v2 and report.v2.pdf in the folder: the name is
// completed first, so the one question is about report.v2.pdf, the file a save replaces, with
// No as its default. Typed and confirmed with Return in the name field, as a user does.
TEST(SaveFileDialog, ANameWithADotIsCompletedBeforeTheOneQuestion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString other = dir.filePath(QStringLiteral("report.v2"));
    const QString report = dir.filePath(QStringLiteral("report.v2.pdf"));
    for (const QString& name : {other, report}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Reports.v2")));

    auto dialog = Platform::MakeSaveFileDialog(QStringLiteral("Save PDF Report"),
                                               dir.filePath(QStringLiteral("Job - Quorvanel report.pdf")),
                                               QStringLiteral("pdf (*.pdf)"));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->hasFocus());

    Answering answering(QMessageBox::No);
    QStringList& asked = answering.asked;
    const auto typeAndReturn = [&](const QString& name) {
        // After a question the dialog is active again (offscreen there is no window manager to
        // give it back), with the focus back in the field.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        ASSERT_TRUE(field->hasFocus());
        asked.clear();
        field->clear();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
    };

    typeAndReturn(QStringLiteral("report.v2"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("report.v2.pdf "))) << asked[0].toStdString();
    EXPECT_TRUE(answering.defaultIsNo);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("report.v2.pdf"));

    // A folder's name opens the folder; it is not completed.
    typeAndReturn(QStringLiteral("Reports.v2"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(dir.filePath(QStringLiteral("Reports.v2"))).absolutePath());
    dialog->setDirectory(dir.path());

    answering.answer = QMessageBox::Yes;
    typeAndReturn(QStringLiteral("report.v2"));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->selectedFiles(), QStringList{report});
    EXPECT_EQ(readAll(other), other.toUtf8());
}

} // namespace
