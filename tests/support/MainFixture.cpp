#include "support/MainFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include "platform/ProgramFolder.h"
#include "platform/TMemo.h"
#include "target/Defin2QLx.h"

void MainFixture::SetUp() {
    ResetSharedRecords(true);
    SetProgramFolder(dir_.path());
    form = std::make_unique<TTavrinKVQxFRM>();
    AboutForm = new TAboutForm(form.get());
    HC32xChipSelFm = new THC32xChipSelFm(form.get());
    FormOfsAddr = new TFormOfsAddr(form.get());
    HC32xOptSetFrm = new THC32xOptSetFrm(form.get());
}

void MainFixture::TearDown() {
    form.reset();
    AboutForm = nullptr;
    HC32xChipSelFm = nullptr;
    FormOfsAddr = nullptr;
    HC32xOptSetFrm = nullptr;
    SetProgramFolder(QString());
    ResetSharedRecords(true);
}

void MainFixture::StartUp() {
    form->FormShow();
}

void MainFixture::ProcessEvents(int milliseconds) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < milliseconds);
}

bool MainFixture::WaitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QStringList MainFixture::LogLines() const {
    return form->InfoMemo->Lines();
}

QStringList MainFixture::LogTexts() const {
    static const QRegularExpression prefix(QStringLiteral("^> \\S+ "));
    QStringList out;
    for (QString line : LogLines()) {
        if (line.startsWith(QStringLiteral("> "))) line.remove(prefix);
        out << line;
    }
    return out;
}
