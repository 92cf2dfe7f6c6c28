#pragma once
// The serial port list: from "ConfigTvk.ini" beside the program when it exists, else
// from the system's USB serial ports of the FTDI and Silicon Labs drivers. Entry k of the
// list is the port of slot k.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QComboBox;

// Where the system's tty list and the device nodes lie.
inline const QString kSysTtyRoot = QStringLiteral("/sys/class/tty");
inline const QString kDevRoot = QStringLiteral("/dev");

// The name of the configuration file in the program folder.
inline const QString kPortIniName = QStringLiteral("ConfigTvk.ini");

// Lists the ports of the configuration file in the program folder (AppPath) when it
// exists, otherwise the USB serial ports found under sysRoot.
void ListComPorts(QComboBox* ComboBox, const QString& sysRoot = kSysTtyRoot,
                  const QString& devRoot = kDevRoot);

// Lists the entries of the configuration file in the file's order, and switches the
// combo box's sorting off for good. Raises EInOutError when the file cannot be read.
void ListComPortsFromIni(const QString& FileName, QComboBox* ComboBox);

// Lists the USB serial ports that can be opened now, as devRoot + "/" + tty name; in
// the combo box's order while it is sorted, else in the name order of the tty folders.
void ListComPortsFromRegistry(QComboBox* ComboBox, const QString& sysRoot = kSysTtyRoot,
                              const QString& devRoot = kDevRoot);

// The port entries of a configuration file's text, in the file's order.
QStringList IniPortEntries(const QByteArray& text);
