#pragma once
// Multi-line log control: a read-only list of lines, appended at the end, cleared whole.
#include <QPlainTextEdit>
#include <QStringList>

class TMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);

    void AddLine(const QString& line);
    void ClearLines();
    int LineCount() const { return lineCount_; }
    QString Line(int index) const;
    QStringList Lines() const;

  private:
    int lineCount_ = 0;
};
