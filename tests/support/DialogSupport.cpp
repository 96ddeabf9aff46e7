/*
 * Measures what dialogs really draw. The header checks compare a picture of the dialog with the
 * palette and with the dialog's own layout figures, and return the first mismatch as text. Other
 * helpers find an error balloon by its position, judge tab pictures by their opaque pixels, or
 * walk the keyboard focus. The font guard acts on the whole application, so widgets must be laid
 * out while it lives.
 */
#include "DialogSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QSet>
#include <QTest>
#include <QImage>
#include <QPointer>

#include "KMain.h"
#include "views/WDialog.h"
#include "views/WError.h"
#include "views/WTabDialog.h"

namespace testsupport {
namespace {
QString at(int x, int y, const QColor& colour)
{
    return QStringLiteral(" at (%1, %2): %3").arg(x).arg(y).arg(colour.name());
}
} // namespace

WError* balloonUnder(QWidget* anchor)
{
    // The balloon's top is expected on the field's third row from the bottom: row 21 of a field 24
    // high.
    const QPoint foot = anchor->mapToGlobal(QPoint(0, anchor->height() - 3));
    for (WError* error : anchor->window()->findChildren<WError*>()) {
        if (error->dialog() || !error->isVisible())
            continue;
        const QRect shown(error->mapToGlobal(QPoint(0, 0)), error->size());
        const QWidget* parent = error->parentWidget();
        // A lifted balloon starts above that row and ends exactly on its parent's last row, height
        // - 1.
        const bool lifted = shown.top() < foot.y() && shown.bottom() == parent->mapToGlobal(QPoint(0, parent->height() - 1)).y();
        // Sideways some play is allowed: for a field 200 wide at x 100, the balloon's left edge
        // may be at most 200 and its right edge at least 100.
        if ((shown.top() == foot.y() || lifted) && shown.left() <= foot.x() + anchor->width() / 2 && shown.right() >= foot.x())
            return error;
    }
    return nullptr;
}

bool isSpeck(const QImage& picture)
{
    // The drawn part of a small picture covers well over a fifth of it; an overlay meant for a
    // corner of a large picture covers a few percent.
    constexpr double LEAST_COVER = 0.15;
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            drawn += picture.pixelColor(x, y).alpha() > 127 ? 1 : 0;
    }
    // A 16 x 16 picture has 256 pixels: 38 drawn ones cover 0.148 and make a speck, 39 cover 0.152
    // and do not. A null picture counts as a speck and is tested first, which avoids dividing by
    // zero.
    return picture.isNull() || double(drawn) / (picture.width() * picture.height()) < LEAST_COVER;
}

QStringList speckTabs(WTabDialog* dialog)
{
    QStringList specks;
    for (int index = 0; index < dialog->count(); ++index) {
        QAbstractButton* tab = dialog->tabButton(index);
        // A tab without an icon gives a null image and so is listed too.
        if (isSpeck(tab->icon().pixmap(tab->iconSize()).toImage()))
            specks << tab->text();
    }
    return specks;
}

void deleteDialogs()
{
    // Deleting one dialog can delete another in this list; its QPointer then reads null, and
    // deleting null does nothing.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<WDialog*>(window))
            windows.append(window);
    }
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
}

QString headerProblem(WDialog* dialog)
{
    return headerProblem(dialog, dialog->grab().toImage());
}

QString headerProblem(WDialog* dialog, const QImage& shown)
{
    // In RGB32 each pixel reads as fully opaque, so it can be compared directly with the opaque
    // palette colours.
    const QImage image = shown.convertToFormat(QImage::Format_RGB32);
    const QPalette& palette = App->colors.palette;
    // This pixel near the top right corner stands for the header's background, so no text may
    // reach it.
    const QRgb window = image.pixel(image.width() - 2, 1);
    const QRgb line = palette.color(QPalette::AlternateBase).darker(120).rgb();
    const QRgb base = palette.color(QPalette::Base).rgb();
    // With a header height of 50 and a top base of 4, the line is expected on row 53.
    const int lineY = dialog->headerHeight() + dialog->topBase() - 1;
    // The scan starts right of the tabs' margin and of the decoration, whose pixels would
    // otherwise pass for text or for a broken line.
    int left = dialog->tabsMargin() + 1 + ((dialog->flags() & WDialog::DecorationColumn) ? 8 : 0);
    if (QWidget* decoration = dialog->decoration())
        left = std::max(left, decoration->geometry().right() + 2);
    const int right = image.width() - 2;

    bool drawn = false;
    for (int y = 0; y < lineY && !drawn; ++y)
        for (int x = left; x <= right && !drawn; ++x)
            drawn = image.pixel(x, y) != window;
    if (!drawn && !dialog->title().isEmpty())
        return QStringLiteral("no header text drawn");
    for (int x = left; x <= right; ++x)
        if (image.pixel(x, lineY) != line)
            return QStringLiteral("band line broken") + at(x, lineY, image.pixelColor(x, lineY));
    const int contentTop = dialog->contentsRect().top();
    for (int y = lineY + 1; y < contentTop; ++y)
        for (int x = left; x <= right; ++x)
            if (image.pixel(x, y) != base)
                return QStringLiteral("header text below the line") + at(x, y, image.pixelColor(x, y));
    return QString();
}

QString subTitleProblem(WDialog* dialog)
{
    const QFontMetrics metrics = dialog->fontMetrics();
    const QRect shown = dialog->subTitleRect();
    // The text is wrapped at the width it is given but with no limit on height, so a line too many
    // shows as a rectangle that sticks out of the given one.
    const QRect whole = metrics.boundingRect(QRect(shown.topLeft(), QSize(shown.width(), QWIDGETSIZE_MAX)),
                                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, dialog->subTitle());
    if (!shown.contains(whole))
        return QStringLiteral("a subtitle of %1 x %2 px in %3 x %4 px")
            .arg(whole.width())
            .arg(whole.height())
            .arg(shown.width())
            .arg(shown.height());
    const int left = dialog->decoration() ? dialog->decoration()->geometry().right() + 1 : 0;
    if (shown.left() < left || shown.right() >= dialog->width() - 1)
        return QStringLiteral("the subtitle leaves the header at the side");
    if (shown.bottom() >= dialog->headerHeight() + dialog->topBase() - 1)
        return QStringLiteral("the subtitle reaches the band");
    const QImage image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb window = image.pixel(image.width() - 2, 1);
    // Only the rows of the last line are searched: with a bottom of 59 and a font height of 15,
    // rows 45 to 59. One pixel unlike the background is enough.
    for (int y = whole.bottom() - metrics.height() + 1; y <= whole.bottom(); ++y) {
        for (int x = shown.left(); x <= shown.right(); ++x) {
            if (image.pixel(x, y) != window)
                return QString();
        }
    }
    return QStringLiteral("the subtitle's last line is not drawn");
}

QStringList unnamedFocusStops(QWidget* window)
{
    QStringList unnamed;
    QSet<QWidget*> visited;
    // The walk ends when focus is lost, leaves the window or returns to a widget already seen, so
    // a widget that keeps Tab for itself cannot make it endless.
    for (QWidget* stop = QApplication::focusWidget(); stop && stop->window() == window && !visited.contains(stop);
         stop = QApplication::focusWidget()) {
        visited.insert(stop);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stop);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString::fromLatin1(stop->metaObject()->className()) + QLatin1Char('/') + stop->objectName();
        QTest::keyClick(stop, Qt::Key_Tab);
    }
    return unnamed;
}

ApplicationFont::ApplicationFont(int pixels)
    : m_previous(QApplication::font())
{
    if (pixels <= 0)
        return;
    QFont font = m_previous;
    font.setPixelSize(pixels);
    QApplication::setFont(font);
}

void addTextSizeRows()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("normal text") << 0;
    QTest::newRow("largest text") << 22;
}

ApplicationFont::~ApplicationFont()
{
    // Guards that overlap must end in reverse order, or the font of one already gone would come
    // back.
    QApplication::setFont(m_previous);
}
} // namespace testsupport
