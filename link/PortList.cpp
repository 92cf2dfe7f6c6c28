#include "link/PortList.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <filesystem>
#include <system_error>

#include "platform/Errors.h"
#include "platform/PortProbe.h"
#include "target/SharedRecords.h"

namespace {

const QString kNoIniEntries = QStringLiteral("No Device");
const QString kNoUsbPorts = QStringLiteral("无可用的串口");
const QByteArray kSectionLine = QByteArrayLiteral("[Connection]");

// The drivers whose ports the system list offers: FTDI and Silicon Labs USB serial.
const char* const kUsbSerialDrivers[] = {"ftdi_sio", "cp210x"};

// Lines of a text file; a line ends at LF, CR LF or CR.
QList<QByteArray> TextLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') continue;
        lines << text.mid(start, i - start);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

// Only a-z change, as the configuration file's rules expect.
QByteArray AsciiUpper(QByteArray line) {
    for (char& c : line) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return line;
}

// The entry of a DEV line: a device path as written, else the upper-cased text from its
// first C (an empty entry without one).
QString PortEntry(const QByteArray& line, const QByteArray& upper) {
    const qsizetype slash = line.indexOf('/');
    if (slash >= 0) return QFile::decodeName(line.mid(slash));
    const qsizetype c = upper.indexOf('C');
    return c < 0 ? QString() : QFile::decodeName(upper.mid(c));
}

QByteArray ReadIniFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    }
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw EInOutError(
            QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, file.errorString()));
    }
    return text;
}

// Adds a port in the list's order: the case-insensitive text order while the combo box is
// sorted, else at the end.
void AddPortEntry(QComboBox* comboBox, const QString& port) {
    int at = comboBox->count();
    if (comboBox->property("sorted").toBool()) {
        while (at > 0 &&
               QString::compare(comboBox->itemText(at - 1), port, Qt::CaseInsensitive) > 0) {
            --at;
        }
    }
    comboBox->insertItem(at, port);
}

// The combo box's text after a listing: its last entry, or the empty-list text.
void ShowListEnd(QComboBox* comboBox, const QString& emptyText) {
    if (comboBox->count() > 0) {
        comboBox->setCurrentIndex(comboBox->count() - 1);
    } else {
        comboBox->setEditText(emptyText);
    }
}

QString DriverOf(const QString& ttyFolder) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(
        std::filesystem::path(
            QFile::encodeName(ttyFolder + QStringLiteral("/device/driver")).toStdString()),
        error);
    if (error) return QString();
    return QFile::decodeName(QByteArray::fromStdString(target.filename().string()));
}

bool IsUsbSerialDriver(const QString& driver) {
    for (const char* name : kUsbSerialDrivers) {
        if (driver == QLatin1String(name)) return true;
    }
    return false;
}

// The device paths of the ttys whose driver is one of the USB serial drivers, in the
// name order of their folders; nothing is opened.
QStringList UsbSerialPorts(const QString& sysRoot, const QString& devRoot) {
    QStringList ports;
    const QDir sys(sysRoot);
    const QStringList ttys = sys.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& tty : ttys) {
        if (IsUsbSerialDriver(DriverOf(sys.filePath(tty)))) {
            ports << devRoot + QLatin1Char('/') + tty;
        }
    }
    return ports;
}

}  // namespace

QStringList IniPortEntries(const QByteArray& text) {
    QStringList entries;
    const QList<QByteArray> lines = TextLines(text);
    bool inSection = false;
    // The first line is never looked at, not even as the section line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (!inSection) {
            inSection = line == kSectionLine;
            continue;
        }
        const QByteArray upper = AsciiUpper(line);
        if (upper.startsWith("TOTDEV") || !upper.startsWith("DEV")) continue;
        entries << PortEntry(line, upper);
    }
    return entries;
}

void ListComPortsFromIni(const QString& FileName, QComboBox* ComboBox) {
    ComboBox->clear();
    ComboBox->setProperty("sorted", false);
    for (const QString& entry : IniPortEntries(ReadIniFile(FileName))) {
        AddPortEntry(ComboBox, entry);
    }
    ShowListEnd(ComboBox, kNoIniEntries);
}

void ListComPortsFromRegistry(QComboBox* ComboBox, const QString& sysRoot, const QString& devRoot) {
    ComboBox->clear();
    for (const QString& port : UsbSerialPorts(sysRoot, devRoot)) {
        if (PortOpensNow(port)) AddPortEntry(ComboBox, port);
    }
    ShowListEnd(ComboBox, kNoUsbPorts);
}

void ListComPorts(QComboBox* ComboBox, const QString& sysRoot, const QString& devRoot) {
    const QString iniFile = AppFolder() + kPortIniName;
    if (QFileInfo(iniFile).isFile()) {
        ListComPortsFromIni(iniFile, ComboBox);
    } else {
        ListComPortsFromRegistry(ComboBox, sysRoot, devRoot);
    }
}
