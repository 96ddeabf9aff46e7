/*
 * Lists the distinct pictures of a shortcut set and draws them as cells of one size. cell() loads
 * through picture(), shrinks the image if needed, paints it onto a placeholder() canvas and masks
 * out one colour.
 */
#include "views/KChatPictures.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QSet>

#include "KMain.h"
#include "KNetwork.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"
#include "views/KChatViews.h"

QList<QPair<QString, QString>> KChatPictures::entries(const KChatShortcuts* shortcuts)
{
    QList<QPair<QString, QString>> list;
    if (!shortcuts)
        return list;
    QSet<QString> seen;
    const QMap<QString, QString>& map = shortcuts->urlBySequence();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (seen.contains(it.value()))
            continue;
        seen.insert(it.value());
        list.append({it.key(), it.value()});
    }
    return list;
}

QImage KChatPictures::picture(const QString& url)
{
    KNetworkCache* cache = KChatViews::cache();
    // Without a cache the image is null, and cell() then draws only the background.
    if (KNetworkCache::isImage(url))
        return cache ? QImage::fromData(cache->ressourceData(url)) : QImage();
    return QImage(url);
}

QPixmap KChatPictures::placeholder(QSize iconSize, const QColor& base)
{
    QPixmap blank(iconSize);
    blank.fill(base);
    return blank;
}

QPixmap KChatPictures::cell(const QString& url, QSize iconSize, const QColor& base)
{
    QImage image = picture(url);
    if (image.width() >= iconSize.width() || image.height() >= iconSize.height()) {
        // The longer side is fitted and the ratio kept: for a 16x16 cell, 64x32 becomes 16x8.
        image = image.width() > image.height() ? image.scaledToWidth(iconSize.width(), Qt::SmoothTransformation)
                                               : image.scaledToHeight(iconSize.height(), Qt::SmoothTransformation);
    }
    QPixmap canvas = placeholder(iconSize, base);
    {
        // The inner block ends the painter before the mask is set, as a pixmap must not be changed
        // that way while being painted on.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(canvas.width() / 2 - image.width() / 2, canvas.height() / 2 - image.height() / 2, image);
    }
    const QColor transparent = App ? App->colors.white : QColor(Qt::white);
    // The mask covers the whole canvas, so background pixels of this colour turn transparent too.
    canvas.setMask(canvas.createMaskFromColor(transparent, Qt::MaskInColor));
    return canvas;
}
