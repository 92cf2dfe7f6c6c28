#pragma once
// Whether a key press belongs to the control it is sent to, so that a window's own keys
// must leave it alone: text typed into an editable field, or work with the menus.
class QWidget;

// True for an editable line edit, spin box, text edit or combo box, for the menu bar
// and a menu, and for any control while a popup (a menu, a dropped-down list) is open.
bool KeyBelongsToControl(const QWidget* receiver);
