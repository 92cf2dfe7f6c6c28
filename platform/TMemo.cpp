/*
 * Keeps its own line count beside the document, because an empty document still holds one empty
 * block. AddLine, ClearLines and the readers all rely on that count.
 */
#include "platform/TMemo.h"

#include <QTextBlock>
#include <QTextCursor>

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);
}

void TMemo::AddLine(const QString& line) {
    // The first line goes into the document's first (empty) block; later lines append.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (lineCount_ > 0) cursor.insertBlock();
    cursor.insertText(line);
    ++lineCount_;
    ensureCursorVisible();
    // Moving the view's cursor to the end scrolls the newest line into sight.
    moveCursor(QTextCursor::End);
}

void TMemo::ClearLines() {
    clear();
    lineCount_ = 0;
}

QString TMemo::Line(int index) const {
    // An index outside 0..LineCount-1 gives an empty string.
    if (index < 0 || index >= lineCount_) return {};
    return document()->findBlockByNumber(index).text();
}

QStringList TMemo::Lines() const {
    QStringList lines;
    lines.reserve(lineCount_);
    QTextBlock block = document()->begin();
    // Walks the blocks in order instead of looking each one up by number.
    for (int i = 0; i < lineCount_ && block.isValid(); ++i, block = block.next()) {
        lines << block.text();
    }
    return lines;
}
