/*
 * Decides whether a key should stay with the widget it was sent to. The answer is true when the
 * widget edits text or when menu work is under way.
 */
#include "platform/KeyTarget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Each qobject_cast tests one editor class and the first match decides. Read-only editors return
// false.
bool EditsText(const QWidget* w) {
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return !edit->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    // A combo box counts only when editable, because only then does it take typed text.
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    if (auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    return false;
}

// The menu bar keeps the keys while the operator walks it (Alt, arrows, Enter); an open
// popup takes every key.
bool WorksMenus(const QWidget* w) {
    if (QApplication::activePopupWidget() != nullptr) return true;
    // Walks up the parents, so any widget inside a menu or menu bar counts too.
    for (; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w)) return true;
    }
    return false;
}

}  // namespace

bool KeyBelongsToControl(const QWidget* receiver) {
    return EditsText(receiver) || WorksMenus(receiver);
}
