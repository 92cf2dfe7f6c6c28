/*
 * Translates the dialog's Filter and DefaultExt into the forms Qt expects.
 */
#include "platform/TFileDialog.h"

#include <QRegularExpression>

#include "platform/Dialogs.h"

bool TFileDialog::Execute() {
    return Dialogs::ExecFile(*this);
}

QStringList TFileDialog::QtFilters() const {
    // Filter alternates descriptions and patterns: "Hex files (*.hex)|*.hex;*.h86" becomes "Hex
    // files (*.hex *.h86)", with the old bracket dropped and ';' turned into a space. An unpaired
    // last part is ignored.
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList result;
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(trailingPatterns);
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns);
    }
    return result;
}

QString TFileDialog::DefaultSuffix() const {
    QString ext = DefaultExt;
    // "*.hex" and ".hex" both give "hex".
    if (ext.startsWith(QLatin1Char('*'))) ext.remove(0, 1);
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    return ext;
}
