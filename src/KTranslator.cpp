#include "KTranslator.h"

#include <QLocale>

KTranslator::KTranslator(QObject* parent)
    : QTranslator(parent)
{
}

QString KTranslator::agoString(const QDate& date)
{
    if (!date.isValid())
        return tr("Undefined date");
    const qint64 daysBack = date.daysTo(QDate::currentDate());
    if (daysBack <= 0)
        return tr("today");
    if (daysBack == 1)
        return tr("yesterday");
    if (daysBack >= 7)
        return tr("the %1").arg(QLocale().toString(date, QLocale::ShortFormat));
    switch (date.dayOfWeek()) {
    case 1:
        return tr("monday");
    case 2:
        return tr("tuesday");
    case 3:
        return tr("wednesday");
    case 4:
        return tr("thursday");
    case 5:
        return tr("friday");
    case 6:
        return tr("saturday");
    default:
        return tr("sunday");
    }
}

QString KTranslator::locationString(const QString& path)
{
    const qsizetype itemSep = path.lastIndexOf(QLatin1Char('\\'));
    if (itemSep < 0)
        return QString();
    const QString folderPath = path.left(itemSep);
    const qsizetype folderSep = folderPath.lastIndexOf(QLatin1Char('\\'));
    if (folderSep < 0)
        return QString();
    return QStringLiteral("%1 ( %2 )").arg(folderPath.mid(folderSep + 1), folderPath.left(folderSep));
}
