/*
 * Defines the serial port list function that the matching header declares.
 */
#include "link/ComPortList.h"

void ListComPorts(QComboBox*) {}
