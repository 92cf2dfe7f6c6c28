// main() of every test executable: a headless QApplication around the GoogleTest run.
#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrin410KVQ"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavrin410KVQ"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
