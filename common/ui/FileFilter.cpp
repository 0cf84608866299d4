/*
 * Converts bar-separated filter text into the file dialog's name filters by walking its pieces two
 * at a time.
 */
#include "common/ui/FileFilter.h"

#include <QRegularExpression>

namespace zanto::ui {

QStringList DialogNameFilters(const std::string& barFilter) {
    const QStringList parts = QString::fromStdString(barFilter).split(QLatin1Char('|'));
    QStringList out;
    // The loop stops before a piece that has no partner.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (label.isEmpty() && patterns.isEmpty()) {
            break;  // the "||" that ends the list
        }
        if (patterns.isEmpty()) {
            continue;
        }
        // Strips a trailing parenthesised list from the label, so "Audio (*.mp3)" becomes "Audio".
        static const QRegularExpression trailingList(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        label.remove(trailingList);
        QStringList globs = patterns.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts);
        // Patterns split on semicolons, commas or spaces, so "*.a;*.b" gives "Audio (*.a *.b)". An
        // empty label is replaced by the patterns themselves.
        out << QStringLiteral("%1 (%2)").arg(label.isEmpty() ? globs.join(QLatin1Char(' ')) : label, globs.join(QLatin1Char(' ')));
    }
    return out;
}

}  // namespace zanto::ui
