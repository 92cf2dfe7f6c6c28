// The about dialog: F1 opens it over the main window with the product's own lines.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "support/MainFixture.h"

namespace {

// The version that the build files give the project.
QString ProjectVersion() {
    // When the build file cannot be opened, the version comes back empty, and the test's non-empty
    // assertion then fails.
    QFile file(QStringLiteral(TVK_FIXTURES "/../../CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // For example, "project(X VERSION 1.2.3" captures "1.2.3".
    static const QRegularExpression re(QStringLiteral("project\\(\\S+\\s+VERSION\\s+([0-9.]+)"));
    return re.match(QString::fromUtf8(file.readAll())).captured(1);
}

class AboutTest : public MainFixture {};

TEST_F(AboutTest, F1OpensTheAboutDialog) {
    StartUp();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Clearing here leaves only boxes raised after F1 for the final emptiness check.
    dialogs.shown.clear();

    QStringList lines;
    QDialog* opened = nullptr;
    // The script reads the labels while the dialog is shown, then clicks OK, which must both close
    // the dialog and accept it.
    dialogs.forms.push_back([&](QDialog& d) {
        opened = &d;
        for (QLabel* l : d.findChildren<QLabel*>()) lines << l->text();
        d.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    QTest::keyClick(form.get(), Qt::Key_F1);

    // F1 must show the dialog held in AboutForm.
    ASSERT_EQ(opened, AboutForm);
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(opened->parentWidget(), form.get());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("Tavrin410KVQ Flash MCU Programmer"));
    const QString version = ProjectVersion();
    ASSERT_FALSE(version.isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("Version ") + version))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("Built with Qt ") + qVersion()));
    EXPECT_TRUE(dialogs.shown.empty());

    // Kept for the run: opened again, it is the same dialog.
    QDialog* second = nullptr;
    // An empty script lets the dialog show and then be cancelled; only its identity is captured.
    dialogs.forms.push_back([&](QDialog& d) { second = &d; });
    form->About1->trigger();
    EXPECT_EQ(second, AboutForm);
}

}  // namespace
