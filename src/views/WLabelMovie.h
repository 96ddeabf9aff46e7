#pragma once
// The picture widget. Its static renderer is the one way every thumbnail and avatar is brought
// to a box size and border style.
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSize>

#include "KStyle.h"

class WLabelMovie : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    static QImage transform(const QImage& image, int w, int h, ETHUMBNAILBORDER style);
    static QPixmap transform(const QPixmap& picture, QSize size, ETHUMBNAILBORDER style);
};
