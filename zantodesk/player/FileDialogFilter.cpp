/*
 * Turns the plug-ins' pipe-separated filter text into Qt name filters, one for each name and
 * pattern pair.
 */
#include "zantodesk/player/FileDialogFilter.h"

#include <QRegularExpression>
#include <QString>

namespace zanto::player {

QStringList QtFileDialogFilters(const std::string& filterText) {
    const QStringList parts = QString::fromStdString(filterText).split(QLatin1Char('|'));
    QStringList filters;
    // Example: "Audio (*.mp3)|*.mp3;*.ogg||" splits into four parts; the first pair becomes "Audio
    // (*.mp3 *.ogg)", and the empty pair made by the closing "||" ends the loop at the break.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (name.isEmpty() || patterns.isEmpty()) break;
        // Qt reads the patterns from the last parentheses of the name.
        static const QRegularExpression shown(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        name.remove(shown);
        QString list = patterns;
        list.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << name + QStringLiteral(" (") + list.simplified() + QLatin1Char(')');
    }
    return filters;
}

}  // namespace zanto::player
