#include "views/WFusionStyle.h"

#include <QStyleOptionSlider>

namespace {
// How far a thumb's colour goes from the button colour toward the text colour: darker than the
// track in a light palette, lighter in a dark one.
constexpr qreal THUMB_TOWARD_TEXT = 0.25;

QColor thumbColour(const QPalette& palette)
{
    const QColor button = palette.color(QPalette::Button);
    const QColor text = palette.color(QPalette::WindowText);
    const auto mixed = [](qreal from, qreal to) { return from + (to - from) * THUMB_TOWARD_TEXT; };
    return QColor::fromRgbF(float(mixed(button.redF(), text.redF())), float(mixed(button.greenF(), text.greenF())),
                            float(mixed(button.blueF(), text.blueF())));
}
} // namespace

WFusionStyle::WFusionStyle()
    : QProxyStyle(QStringLiteral("Fusion"))
{
}

void WFusionStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarSlider)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Fusion paints the thumb from the button colour, as it does the track and the arrows: the
    // track and arrows as they are, then the thumb from its own colour.
    QStyleOptionSlider rest(*bar);
    rest.subControls &= ~SC_ScrollBarSlider;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
    QStyleOptionSlider thumb(*bar);
    thumb.subControls = SC_ScrollBarSlider;
    thumb.palette.setColor(QPalette::Button, thumbColour(bar->palette));
    QProxyStyle::drawComplexControl(control, &thumb, painter, widget);
}
