#pragma once
// Multi-line log control: a read-only list of lines, appended at the end, cleared whole or
// from the oldest line on.
#include <QPlainTextEdit>
#include <QStringList>

class TMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);

    // Appends the line; a line break in it makes each of its parts a line of its own.
    void AddLine(const QString& line);
    void ClearLines();
    // Removes the oldest lines at once (one edit, however many lines).
    void RemoveFirstLines(int count);
    int LineCount() const { return lineCount_; }
    QString Line(int index) const;
    QStringList Lines() const;
    // The lines from index first on, at most count of them.
    QStringList Lines(int first, int count) const;

  private:
    int lineCount_ = 0;
};
