#include "views/WLabelMovie.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace {
// The part of a picture that has the box's proportions, around its centre.
QRect centredCrop(int W, int H, int w, int h)
{
    if (W > H) {
        const int cw = int(double(H) / h * w);
        return W - cw >= 2 ? QRect((W - cw) / 2, 0, cw, H) : QRect(0, 0, cw, H);
    }
    const int ch = int(double(W) / w * h);
    return H - ch >= 2 ? QRect(0, (H - ch) / 2, W, ch) : QRect(0, 0, W, ch);
}

QImage centredOnCanvas(const QImage& picture, int w, int h)
{
    QImage canvas(w, h, QImage::Format_ARGB32);
    canvas.fill(QApplication::palette().color(QPalette::Window));
    QPainter p(&canvas);
    p.drawImage((w - picture.width()) / 2, (h - picture.height()) / 2, picture);
    p.end();
    return canvas;
}
} // namespace

QImage WLabelMovie::transform(const QImage& image, int w, int h, ETHUMBNAILBORDER style)
{
    if (image.isNull())
        return image;
    QImage picture = image;
    if (style != THUMBNAILBORDER_FRAMED) {
        if (picture.width() > w || picture.height() > h)
            picture = picture.copy(centredCrop(picture.width(), picture.height(), w, h))
                          .scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        else if (style == THUMBNAILBORDER_NONE)
            return picture;
        else
            picture = centredOnCanvas(picture, w, h);
    }
    if (style == THUMBNAILBORDER_NONE || picture.isNull())
        return picture;
    return KStyle::decorateImage(picture, style, QSize(w, h));
}

QPixmap WLabelMovie::transform(const QPixmap& picture, QSize size, ETHUMBNAILBORDER style)
{
    return QPixmap::fromImage(transform(picture.toImage(), size.width(), size.height(), style));
}
