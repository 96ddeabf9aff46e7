#pragma once
// The program's widget style: the toolkit's Fusion, with scroll-bar thumbs that stand out from
// their track. Fusion paints a thumb in the light button colour and its track a shade darker: on
// a light page the thumb all but vanishes, and the track below it reads as the thumb (at the top
// of a page the grey block sits at the bottom, and dragging it pages down).
#include <QProxyStyle>

class WFusionStyle : public QProxyStyle {
    Q_OBJECT
public:
    WFusionStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};
