#pragma once
// The serial port list: from "ConfigTvk.ini" beside the program, or from the system's
// USB serial ports.
class QComboBox;

void ListComPorts(QComboBox* comboBox);
