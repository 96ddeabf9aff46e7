#include "KStyle.h"

#include <QPainter>
#include <QPainterPath>

#include "KMain.h"
#include "utils/resources.h"

namespace {
const QString AVATAR_BACKGROUND = QStringLiteral(":/avatars/background");

// Styles 2 and 3: the picture covers the avatar background, its corners rounded by an alpha mask.
QImage roundOnBackground(const QImage& image, int border)
{
    QImage background(AVATAR_BACKGROUND, border == THUMBNAILBORDER_AVATAR ? "PNG" : nullptr);
    QImage scaled = image.scaled(background.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);

    QImage mask(scaled.size(), QImage::Format_Grayscale8);
    mask.fill(Qt::black);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const QRectF r = border == THUMBNAILBORDER_AVATAR ? QRectF(scaled.rect()) : QRectF(0.5, 0.5, 79.5, 79.5);
        p.drawRoundedRect(r, 5.5, 5.5);
    }
    scaled.setAlphaChannel(mask);

    QPainter p(&background);
    p.drawImage(0, 0, scaled);
    p.end();
    return background;
}

// The frame of style 1: one-pixel outline on the base colour and a two-pixel soft shadow.
void drawFrame(QPainter& p, int w, int h)
{
    const QPalette& palette = App->colors.palette;
    p.setPen(palette.color(QPalette::AlternateBase).darker(120));
    p.setBrush(palette.base());
    p.drawRect(0, 0, w - 3, h - 3);
    QColor shadow = palette.color(QPalette::Shadow);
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

QImage KStyle::decorateImage(const QImage& image, int border, QSize size)
{
    utils::initResources();
    if (border == THUMBNAILBORDER_AVATAR || border == THUMBNAILBORDER_ROUNDED)
        return roundOnBackground(image, border);

    const int margin = border == THUMBNAILBORDER_FRAMED ? 8 : 0;
    const int offset = border == THUMBNAILBORDER_FRAMED ? 3 : 0;
    QImage picture = image;
    if (size.width() >= 0 && size.height() >= 0) {
        const QSize room = size - QSize(margin, margin);
        if (picture.width() > room.width() || picture.height() > room.height())
            picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QImage canvas(picture.size() + QSize(margin, margin), QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    if (border == THUMBNAILBORDER_FRAMED)
        drawFrame(p, canvas.width(), canvas.height());
    p.drawImage(offset, offset, picture);
    p.end();
    return canvas;
}
