#pragma once
// Serial port list.
class QComboBox;

void ListComPorts(QComboBox* comboBox);
