#pragma once
// A test fixture with the real main window and the dialogs that start-up creates, the
// shared records at their program-start state, scripted dialogs and a program folder of
// its own.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "console/AboutDialog.h"
#include "console/MainWindow.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"
#include "target/ChipDialog.h"
#include "target/OffsetDialog.h"
#include "target/OptionBytes.h"

class MainFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the start-up of the main window (FormShow), as its first showing does.
    void StartUp();
    // Lets queued events run for the given time (port chunks, timers).
    static void ProcessEvents(int milliseconds = 0);
    // Runs events until the condition holds or the time is up; returns the condition.
    static bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000);
    // The information log's lines.
    QStringList LogLines() const;
    // The log lines with their "> time " prefix cut off (plain lines unchanged).
    QStringList LogTexts() const;

    // Chooses the model in the chip dialog as the operator does: its series row, the
    // model, OK.
    void ChooseInChipDialog(int series, const QString& model);
    // The catalogue row of the model's series; -1 for a name that is no model.
    static int SeriesOfModel(const QString& model);

    QString folder() const { return dir_.path() + QLatin1Char('/'); }

    ScriptedDialogs dialogs;
    std::unique_ptr<TTavrinKVQxFRM> form;

  private:
    QTemporaryDir dir_;
};
