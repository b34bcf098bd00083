// Shared set-up of the PDF report tests: a temporary package holding the build's Lab
// diagram picture, a measured chart set straight into the shared state, and the save
// dialog, message boxes and document opening answered and recorded.
#pragma once

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a report through the save dialog answered with name in the temporary folder;
    // the path the report was written to (empty when none was).
    QString writeReport(const QString& name = QStringLiteral("report.pdf"), const QString& job = QStringLiteral("Job 1"));
    QString path(const QString& name) const { return out.filePath(name); }

    std::unique_ptr<TestSupport::TempEnvironment> env;
    QTemporaryDir out;
    QStringList messages;
    QStringList opened;
    QStringList dialogs;     // suggested names the save dialog was shown with
    QString answer;          // what the save dialog answers (empty: cancelled)
};
