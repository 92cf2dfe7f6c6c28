/*
 * Gives each test a fresh main window over its own program folder and shared records, torn down in
 * reverse order. The helpers read the log memo without its line prefix and drive the chip dialog
 * through scripted dialog steps.
 */
#include "support/MainFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include "platform/LogMemo.h"
#include "platform/ProgramFolder.h"
#include "support/EventWait.h"
#include "target/ChipCatalogue.h"
#include "target/SharedRecords.h"

void MainFixture::SetUp() {
    // Resetting both before and after keeps records left by another test out of this one.
    ResetSharedRecords(true);
    SetProgramFolder(dir_.path());
    form = std::make_unique<TTavrinKVQxFRM>();
    CreateProgramDialogs(*form);
}

void MainFixture::TearDown() {
    // The window goes before the dialogs that were created for it.
    form.reset();
    ForgetProgramDialogs();
    SetProgramFolder(QString());
    ResetSharedRecords(true);
}

void MainFixture::StartUp() {
    form->FormShow();
}

void MainFixture::ProcessEvents(int milliseconds) {
    RunEvents(milliseconds);
}

bool MainFixture::WaitFor(const std::function<bool()>& condition, int milliseconds) {
    return ::WaitFor(condition, milliseconds);
}

QStringList MainFixture::LogLines() const {
    return form->InfoMemo->Lines();
}

QStringList MainFixture::LogTexts() const {
    // Removes "> ", the first word and one space, so "> 10:15:02 C1: ok" becomes "C1: ok"; lines
    // without "> " stay whole.
    static const QRegularExpression prefix(QStringLiteral("^> \\S+ "));
    QStringList out;
    for (QString line : LogLines()) {
        if (line.startsWith(QStringLiteral("> "))) line.remove(prefix);
        out << line;
    }
    return out;
}

void MainFixture::ChooseInChipDialog(int series, const QString& model) {
    // This is queued before DevButtonClick so it runs once the chip dialog opens; it picks the
    // series row and the model item, then presses OK.
    dialogs.forms.push_back([=](QDialog&) {
        THC32xChipSelFm& d = *HC32xChipSelFm;
        d.ListBoxSeries->setCurrentRow(series);
        const auto found = d.ListBoxChips->findItems(model, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        d.ListBoxChips->setCurrentItem(found.front());
        d.BitBtnOK->click();
    });
    form->DevButtonClick();
}

int MainFixture::SeriesOfModel(const QString& model) {
    for (int i = 0; i < kChipSeriesCount; ++i) {
        for (const char* name : ChipCatalogue[i].Models) {
            // The first matching series wins; the result is -1 when no series lists the model.
            if (model == QLatin1String(name)) return i;
        }
    }
    return -1;
}
