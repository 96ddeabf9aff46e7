#include "KStyle.h"

#include <QCache>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <cmath>

#include "KMain.h"
#include "utils/resources.h"

namespace {
const QString AVATAR_BACKGROUND = QStringLiteral(":/avatars/background");
constexpr int ROW_OVERLAP = 4;

const QPalette& palette()
{
    return App->colors.palette;
}

QColor frameColor()
{
    return palette().color(QPalette::AlternateBase).darker(120);
}

bool paintsRow(const QStyleOption* option)
{
    return option->state & (QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_Sunken);
}

// The cells of one row read as one box: each cell's shape reaches past its inner edges, and the
// painting is clipped to the cell so that only the row's outer edges show.
QRectF extendedRowRect(const QStyleOption* option, const QRectF& rect)
{
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (!item)
        return rect;
    switch (item->viewItemPosition) {
    case QStyleOptionViewItem::Beginning:
        return rect.adjusted(0, 0, ROW_OVERLAP, 0);
    case QStyleOptionViewItem::Middle:
        return rect.adjusted(-ROW_OVERLAP, 0, ROW_OVERLAP, 0);
    case QStyleOptionViewItem::End:
        return rect.adjusted(-ROW_OVERLAP, 0, 0, 0);
    default:
        return rect;
    }
}

bool isViewItem(const QStyleOption* option)
{
    return qstyleoption_cast<const QStyleOptionViewItem*>(option) != nullptr;
}

// Styles 2 and 3: the picture covers the avatar background, its corners rounded by an alpha mask.
QImage roundOnBackground(const QImage& image, int border)
{
    utils::initResources();
    QImage background(AVATAR_BACKGROUND, border == THUMBNAILBORDER_AVATAR ? "PNG" : nullptr);
    QImage scaled = image.scaled(background.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);

    QImage mask(scaled.size(), QImage::Format_Grayscale8);
    mask.fill(Qt::black);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const QRectF shape = border == THUMBNAILBORDER_AVATAR ? QRectF(scaled.rect()) : QRectF(0.5, 0.5, 79.5, 79.5);
        p.drawRoundedRect(shape, 5.5, 5.5);
    }
    scaled.setAlphaChannel(mask);

    QPainter p(&background);
    p.drawImage(0, 0, scaled);
    return background;
}

// Style 1: a one-pixel outline on the base colour and a two-pixel soft shadow right and below.
void drawThumbnailFrame(QPainter& p, int w, int h)
{
    p.setPen(frameColor());
    p.setBrush(palette().base());
    p.drawRect(0, 0, w - 3, h - 3);
    QColor shadow = palette().color(QPalette::Shadow);
    shadow.setAlpha(64);
    p.setPen(shadow);
    p.drawLine(2, h - 2, w - 2, h - 2);
    p.drawLine(w - 2, 2, w - 2, h - 3);
    shadow.setAlpha(32);
    p.setPen(shadow);
    p.drawLine(3, h - 1, w - 3, h - 1);
    p.drawLine(w - 1, 3, w - 1, h - 3);
}
} // namespace

bool KStyle::drawBackground(QPainter* painter, const QStyleOption* option)
{
    if (!paintsRow(option))
        return true;
    painter->save();
    const QRect rect = extendedRowRect(option, option->rect).toRect();
    if (rect != option->rect)
        painter->setClipRect(option->rect);

    const QStyle::State state = option->state;
    const bool selection = (state & QStyle::State_HasFocus)
                           && (!(state & QStyle::State_MouseOver) || (state & QStyle::State_Selected));
    if (selection) {
        painter->setPen(palette().color(QPalette::Highlight));
        painter->setBrush(palette().highlight());
    } else {
        painter->setPen(App->colors.txtGray());
        painter->setBrush(palette().alternateBase());
    }
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
    return selection;
}

void KStyle::drawObjectListBackground(QPainter* painter, const QStyleOption* option)
{
    if (!paintsRow(option))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF shape = extendedRowRect(option, QRectF(option->rect).translated(0.5, 0.5));
    if (isViewItem(option))
        painter->setClipRect(option->rect);
    if (option->state & (QStyle::State_Selected | QStyle::State_Sunken)) {
        const QPalette app = QGuiApplication::palette();
        painter->setBrush(app.highlight());
        painter->setPen(app.color(QPalette::Highlight));
        painter->drawRect(shape);
    }
    painter->restore();
}

void KStyle::drawDropIndicator(QPainter* painter, const QStyleOption* option)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option->rect;
    QColor fill = App->colors.orange;
    fill.setAlpha(10);
    QColor outline = App->colors.orange;
    outline.setAlpha(120);
    painter->setBrush(fill);
    painter->setPen(outline);
    painter->drawRoundedRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1), 2.5, 2.5);
    painter->restore();
}

void KStyle::drawToolBarFrame(QPainter* painter, const QStyleOption* option)
{
    const QRect r = option->rect;
    const QRectF shape(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor pen = frameColor();
    painter->setPen(pen);
    painter->setBrush(palette().base());
    painter->drawRoundedRect(shape, 3.5, 3.5);
    // Two fainter outlines inside give the field a slight inset look.
    painter->setBrush(Qt::NoBrush);
    pen.setAlphaF(0.13f);
    painter->setPen(pen);
    painter->drawRoundedRect(shape.adjusted(1, 1, -1, -1), 3.5, 3.5);
    pen.setAlphaF(0.06f);
    painter->setPen(pen);
    painter->drawRoundedRect(shape.adjusted(2, 2, -2, -2), 3.5, 3.5);
    painter->restore();
}

namespace {
// What lies under a progress bar's filled part (its background and inner outlines), and the
// outline drawn over it, at the origin.
void paintProgressUnder(QPainter* painter, double w, double h)
{
    painter->fillRect(QRectF(0.5, 0.5, w - 1, h - 1), palette().base());
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QColor(0xDA, 0xDA, 0xDA));
    painter->drawRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), 2, 2);
    painter->setPen(palette().color(QPalette::Window));
    painter->drawRoundedRect(QRectF(2.5, 2.5, w - 5, h - 5), 2, 2);
}

void paintProgressOver(QPainter* painter, double w, double h)
{
    painter->setBrush(Qt::NoBrush);
    painter->setPen(frameColor());
    painter->drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2, 2);
}

// The parts of a progress bar that its size, colours and opacity decide, painted once: the
// transfers page repaints every running transfer's bar twice a second, and stroking its three
// antialiased outlines costs more than all the rest of the row.
struct ProgressFrame {
    QPixmap under;
    QPixmap over;
};

struct ProgressFrameKey {
    QSize size;
    qreal ratio;
    qreal opacity;
    QRgb base;
    QRgb window;
    QRgb frame;
    bool operator==(const ProgressFrameKey&) const = default;
};

size_t qHash(const ProgressFrameKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.ratio, key.opacity, key.base, key.window,
                      key.frame);
}

// Sizes and colours differ by view and column width; a few dozen cover them.
constexpr int PROGRESS_FRAMES_KEPT = 32;

QPixmap paintedProgressPart(const ProgressFrameKey& key, void (*paint)(QPainter*, double, double))
{
    QPixmap part(key.size * key.ratio);
    part.setDevicePixelRatio(key.ratio);
    part.fill(Qt::transparent);
    QPainter painter(&part);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(key.opacity);
    paint(&painter, key.size.width(), key.size.height());
    return part;
}

// The frame of a bar painted at whole pixels, as a pixmap lands; null where the painter would
// place it between pixels or blend it otherwise, and the bar is painted directly.
const ProgressFrame* progressFrame(const QPainter* painter, QSize size)
{
    const QTransform transform = painter->combinedTransform();
    const qreal ratio = painter->device()->devicePixelRatio();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::trunc(transform.dx())
        || transform.dy() != std::trunc(transform.dy()) || ratio != std::trunc(ratio)
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver || size.isEmpty())
        return nullptr;
    static QCache<ProgressFrameKey, ProgressFrame> frames(PROGRESS_FRAMES_KEPT);
    const ProgressFrameKey key{size,
                               ratio,
                               painter->opacity(),
                               palette().base().color().rgba(),
                               palette().color(QPalette::Window).rgba(),
                               frameColor().rgba()};
    if (const ProgressFrame* frame = frames.object(key))
        return frame;
    auto* frame = new ProgressFrame{paintedProgressPart(key, paintProgressUnder), paintedProgressPart(key, paintProgressOver)};
    frames.insert(key, frame);
    return frame;
}
} // namespace

void KStyle::drawProgressBar(QPainter* painter, QRect rect, double fraction, const QColor& color)
{
    // The toolkit's three colours stand for the table's; any other paints black.
    QColor fill = Qt::black;
    if (color == QColor(Qt::blue))
        fill = App->colors.blue;
    else if (color == QColor(Qt::red))
        fill = App->colors.red;
    else if (color == QColor(Qt::green))
        fill = App->colors.green;

    const double x = rect.x();
    const double y = rect.y();
    const double w = rect.width();
    const double h = rect.height();
    // Never narrower than one pixel, so that a started transfer always shows.
    const double wanted = (w - 2) * fraction;
    const double bar = wanted > 1 ? std::trunc(wanted) : 1;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The frame's pixmaps hold the painter's opacity already.
    const ProgressFrame* frame = progressFrame(painter, rect.size());
    const qreal opacity = painter->opacity();
    if (frame) {
        painter->setOpacity(1);
        painter->drawPixmap(rect.topLeft(), frame->under);
        painter->setOpacity(opacity);
    } else {
        painter->translate(x, y);
        paintProgressUnder(painter, w, h);
        painter->translate(-x, -y);
    }
    painter->fillRect(QRectF(x + 1.5, y + 2.5, bar, std::trunc(h - 7)), palette().base());
    painter->fillRect(QRectF(x + 0.5, y + 0.5, bar, h - 1), fill);
    if (frame) {
        painter->setOpacity(1);
        painter->drawPixmap(rect.topLeft(), frame->over);
    } else {
        painter->translate(x, y);
        paintProgressOver(painter, w, h);
    }
    painter->restore();
}

QImage KStyle::scalableImage(const QImage& image)
{
    if (image.depth() != 1)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

QImage KStyle::decorateImage(const QImage& image, int border, QSize size)
{
    if (border == THUMBNAILBORDER_AVATAR || border == THUMBNAILBORDER_ROUNDED)
        return roundOnBackground(image, border);

    const bool framed = border == THUMBNAILBORDER_FRAMED;
    const int margin = framed ? 8 : 0;
    const int offset = framed ? 3 : 0;
    QImage picture = image;
    if (size.width() >= 0 && size.height() >= 0) {
        const QSize room = size - QSize(margin, margin);
        if (picture.width() > room.width() || picture.height() > room.height())
            picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QImage canvas(picture.size() + QSize(margin, margin), QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    if (framed)
        drawThumbnailFrame(p, canvas.width(), canvas.height());
    p.drawImage(offset, offset, picture);
    return canvas;
}

void KStyle::addIcoToIcon(QIcon& icon, const QString& fileName)
{
    QImageReader reader(fileName);
    for (int read = 0; read < reader.imageCount(); ++read) {
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image, Qt::AutoColor), QIcon::Normal, QIcon::Off);
        reader.jumpToNextImage();
    }
}
