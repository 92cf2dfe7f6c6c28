/*
 * Defines the port listing with an empty body, so the combo box is left untouched.
 */
#include "link/TavrinComSX.h"

void ListComPorts(QComboBox*) {}
