#pragma once
// What the emoticon picker and the shortcut list share: the pictures of the shortcut set, each
// once, and their small drawing on the background of a cell.
#include <QColor>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QSize>
#include <QString>

class KChatShortcuts;

class KChatPictures {
public:
    // (sequence, picture URL) in ascending sequence order (case-sensitive), a picture appearing
    // only under the first of its sequences.
    static QList<QPair<QString, QString>> entries(const KChatShortcuts* shortcuts);
    // A picture of the cache from its bytes, any other from its file or resource path.
    static QImage picture(const QString& url);
    // The picture centred on a canvas of the icon size filled with `base`, scaled down to fit when
    // it is as large as the canvas either way; the application's first colour is see-through.
    static QPixmap cell(const QString& url, QSize iconSize, const QColor& base);
    static QPixmap placeholder(QSize iconSize, const QColor& base);
};
