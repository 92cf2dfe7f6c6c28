#include "platform/LogMemo.h"

#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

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
    // A break in the text (LF, CR, CR LF, U+2029) starts a new block of the document, and
    // every block is a line of the log: counted so, no line is lost from the saved lines.
    lineCount_ = document()->blockCount();
    ensureCursorVisible();
    moveCursor(QTextCursor::End);
}

void TMemo::ClearLines() {
    clear();
    lineCount_ = 0;
}

QString TMemo::Line(int index) const {
    if (index < 0 || index >= lineCount_) return {};
    return document()->findBlockByNumber(index).text();
}

void TMemo::RemoveFirstLines(int count) {
    if (count <= 0) return;
    if (count >= lineCount_) {
        ClearLines();
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(document()->findBlockByNumber(count).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    lineCount_ -= count;
}

QStringList TMemo::Lines() const {
    return Lines(0, lineCount_);
}

QStringList TMemo::Lines(int first, int count) const {
    QStringList lines;
    if (first < 0 || first >= lineCount_) return lines;
    count = std::min(count, lineCount_ - first);
    lines.reserve(count);
    QTextBlock block = document()->findBlockByNumber(first);
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) {
        lines << block.text();
    }
    return lines;
}
