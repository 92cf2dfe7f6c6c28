/*
 * Turns the "description|patterns|..." filter text into Qt name filters and default suffixes.
 * Execute hands the object to Dialogs::ExecFile, which reads these helpers and writes FileName and
 * FilterIndex back.
 */
#include "platform/FileDialog.h"

#include <QRegularExpression>

#include "platform/Dialogs.h"

bool TFileDialog::Execute() {
    return Dialogs::ExecFile(*this);
}

QStringList TFileDialog::QtFilters() const {
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList result;
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    // Takes the parts in pairs, so a trailing description without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Strips a shown pattern list so the patterns are not listed twice. For example, "Binary
        // (*.bin)|*.bin;*.BIN" becomes "Binary (*.bin *.BIN)".
        description.remove(trailingPatterns);
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns);
    }
    return result;
}

namespace {

// A pattern such as "*.BIN" without its "*."
QString PatternSuffix(QString pattern) {
    if (pattern.startsWith(QLatin1Char('*'))) pattern.remove(0, 1);
    if (pattern.startsWith(QLatin1Char('.'))) pattern.remove(0, 1);
    return pattern;
}

}  // namespace

QString TFileDialog::DefaultSuffix() const {
    return PatternSuffix(DefaultExt);
}

QString TFileDialog::EntrySuffix(int index) const {
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Entry n has its patterns at part 2n-1, so it needs at least 2n parts.
    if (index < 1 || 2 * index > parts.size()) return QString();
    // Only the first pattern counts: "*.HEX;*.H86" gives "hex".
    return PatternSuffix(parts[2 * index - 1].section(QLatin1Char(';'), 0, 0).trimmed()).toLower();
}
