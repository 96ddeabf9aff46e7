#include "KTextLayoutCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace {
// A line width no text reaches: the line is laid out whole, as drawText() lays it out.
constexpr qreal UNBOUNDED_LINE = 1e7;

// Characters that drawText() lays out by rules of its own (line breaks, tabs, length variants).
bool isSpecial(const QString& text)
{
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}
} // namespace

KTextLayoutCache::KTextLayoutCache()
    : _texts(TEXTS_KEPT)
{
}

const KTextLayoutCache::Laid& KTextLayoutCache::laidOut(const QPainter* painter, const QString& text, int width,
                                                        const QFont& elisionFont, const QFontMetrics& elision)
{
    const Key key{text, width, elisionFont, painter->font(), painter->layoutDirection()};
    if (const Laid* known = _texts.object(key))
        return *known;
    auto* laid = new Laid;
    laid->shown = elision.elidedText(text, Qt::ElideRight, width);
    laid->special = isSpecial(laid->shown);
    if (!laid->special) {
        // The line as drawText() lays it out, for its advance; the static text keeps its glyphs.
        // drawText() sets the paragraph's direction to the painter's.
        QTextOption option;
        option.setTextDirection(painter->layoutDirection());
        QTextLayout layout(laid->shown, painter->font(), painter->device());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(UNBOUNDED_LINE);
        layout.endLayout();
        // drawText() places a line of one row by the ascent and descent of the line itself,
        // which take in every font that draws one of its glyphs (a CJK fallback font reaches
        // higher and lower than the Latin one), and without the font's leading; the static text
        // puts its baseline that ascent below the point it is drawn at.
        laid->advance = line.isValid() ? line.horizontalAdvance() : 0;
        laid->height = line.isValid() ? line.ascent() + line.descent() : 0;
        laid->text.setTextFormat(Qt::PlainText);
        laid->text.setTextOption(option);
        laid->text.setText(laid->shown);
        laid->text.prepare(QTransform(), painter->font());
    }
    _texts.insert(key, laid);
    return *laid;
}

void KTextLayoutCache::draw(QPainter* painter, const QRect& rect, int alignment, const QString& text, int width,
                            const QFont& elisionFont, const QFontMetrics& elision)
{
    const Laid& laid = laidOut(painter, text, width, elisionFont, elision);
    if (laid.special) {
        painter->drawText(rect, alignment, laid.shown);
        return;
    }
    const Qt::Alignment align = QStyle::visualAlignment(painter->layoutDirection(), Qt::Alignment(alignment));
    qreal x = 0;
    if (align & Qt::AlignRight)
        x = rect.width() - laid.advance;
    else if (align & Qt::AlignHCenter)
        x = (rect.width() - laid.advance) / 2;
    qreal y = 0;
    if (align & Qt::AlignBottom)
        y = rect.height() - laid.height;
    else if (align & Qt::AlignVCenter)
        y = (rect.height() - laid.height) / 2;
    // drawText() clips to its rectangle.
    const bool clipped = laid.advance > rect.width() || laid.height > rect.height();
    if (clipped) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    painter->drawStaticText(QPointF(rect.x() + x, rect.y() + y), laid.text);
    if (clipped)
        painter->restore();
}
