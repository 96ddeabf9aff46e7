#include "ScreenDriver.h"

#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QList>
#include <QSize>
#include <vector>

#include "TestSupport.h"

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

bool startClient(QProcess& client)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    setTestLanguage(environment);
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.setStandardOutputFile(QProcess::nullDevice());
    client.start(qEnvironmentVariable("QUILLMESH_CLIENT_BIN"), {});
    return client.waitForStarted(SCREEN_WAIT_MS);
}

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

namespace {
// A word drawn at a fraction of a pixel from the left (where the program lays the word out, its
// glyphs may fall between pixels), black on white, cut to its letters and the space beside them:
// the places of the letters' solid pixels and of the clear ground around them. The edges between
// the two are left out: how they blend depends on the ground they are drawn on.
struct WordPicture {
    QSize size;
    QList<QPoint> letters;
    QList<QPoint> ground;
};

WordPicture drawnWord(const QString& word, const QFont& font, qreal shift)
{
    const QRect box = QFontMetrics(font).boundingRect(QRect(), Qt::TextShowMnemonic, word);
    constexpr int WORD_SPACE = 4;
    constexpr int MARGIN = WORD_SPACE + 2;
    QImage image(box.width() + 2 * MARGIN, box.height() + 2 * MARGIN, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(MARGIN - box.x() + shift, MARGIN - box.y(), box.width() + 1, box.height()),
                         Qt::TextShowMnemonic, word);
    }
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    // A whole word: clear ground after it, before it and above it, so that the start of a longer
    // word does not pass for it (the next letter may stand a few pixels off); less before it, where
    // a button's icon may be near.
    bounds.adjust(-WORD_SPACE / 2, -1, WORD_SPACE, 0);
    WordPicture picture {bounds.size(), {}, {}};
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            if (grey < 80)
                picture.letters.append(QPoint(x, y) - bounds.topLeft());
            else if (grey > 230)
                picture.ground.append(QPoint(x, y) - bounds.topLeft());
        }
    }
    return picture;
}

// The grey of each pixel of the screen's picture, row by row.
struct GreyMap {
    int width = 0;
    int height = 0;
    std::vector<uchar> grey;
    int at(const QPoint& p) const { return grey[size_t(p.y()) * size_t(width) + size_t(p.x())]; }
};

GreyMap greyOf(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    GreyMap map {image.width(), image.height(), std::vector<uchar>(size_t(image.width()) * size_t(image.height()))};
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            map.grey[size_t(y) * size_t(image.width()) + size_t(x)] = uchar(qGray(line[x]));
    }
    return map;
}

// Whether the word is at a place of the screen: its solid pixels are dark there and its clear
// ground is light (the program's grounds are light, a little darker than white at most), but for
// a stray pixel or two.
bool wordAt(const GreyMap& screen, const WordPicture& word, const QPoint& place)
{
    constexpr int STRAY_PIXELS = 2;
    int different = 0;
    for (const QPoint& p : word.letters) {
        if (screen.at(place + p) >= 128 && ++different > STRAY_PIXELS)
            return false;
    }
    for (const QPoint& p : word.ground) {
        if (screen.at(place + p) <= 170 && ++different > STRAY_PIXELS)
            return false;
    }
    return true;
}
} // namespace

bool screenShowsWord(const QRect& area, const QString& word, const QFont& font)
{
    const GreyMap shown = greyOf(
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage());
    for (const qreal shift : {0.0, 0.25, 0.5, 0.75}) {
        const WordPicture picture = drawnWord(word, font, shift);
        if (picture.letters.isEmpty())
            continue;
        for (int top = 0; top + picture.size.height() <= shown.height; ++top) {
            for (int left = 0; left + picture.size.width() <= shown.width; ++left) {
                if (wordAt(shown, picture, QPoint(left, top)))
                    return true;
            }
        }
    }
    return false;
}
} // namespace testsupport
