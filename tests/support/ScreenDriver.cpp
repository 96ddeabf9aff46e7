#include "ScreenDriver.h"

#include <QDeadlineTimer>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QTest>

namespace testsupport {
bool xdotool(const QStringList& arguments, QString* output)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(SCREEN_WAIT_MS) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return true;
}

QString windowTitled(const QString& pattern)
{
    QString found;
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern}, &found);
    return found.section(u'\n', 0, 0);
}

// One search decides: a window being mapped or placed may be missed by a second search just after
// the first found it.
QString waitForWindow(const QString& pattern)
{
    const QDeadlineTimer deadline(SCREEN_WAIT_MS);
    QString found;
    while ((found = windowTitled(pattern)).isEmpty() && !deadline.hasExpired())
        QTest::qWait(50);
    return found;
}

QRect geometryOf(const QString& window)
{
    QString shell;
    xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &shell);
    QRect area;
    for (const QString& line : shell.split(u'\n')) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            area.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            area.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            area.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            area.setHeight(value);
    }
    return area;
}

bool typeInto(const QString& window, const QStringList& input)
{
    if (!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}))
        return false;
    for (const QString& part : input) {
        const bool key = part.startsWith(u'{') && part.endsWith(u'}');
        const QStringList arguments = key ? QStringList{QStringLiteral("key"), part.mid(1, part.size() - 2)}
                                          : QStringList{QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), part};
        if (!xdotool(arguments))
            return false;
    }
    return true;
}

namespace {
// Without --sync, which waits for ever when the pointer is there already; the X server takes the
// requests that follow in order, after the move.
QStringList pointerTo(const QPoint& point)
{
    return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
}
} // namespace

bool clickAt(const QPoint& point)
{
    return xdotool(pointerTo(point) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

QString windowAt(const QPoint& point)
{
    QString shell;
    if (!xdotool(pointerTo(point) + QStringList{QStringLiteral("getmouselocation"), QStringLiteral("--shell")}, &shell))
        return QString();
    for (const QString& line : shell.split(u'\n')) {
        if (line.startsWith(QLatin1String("WINDOW=")))
            return line.section(u'=', 1);
    }
    return QString();
}
} // namespace testsupport
