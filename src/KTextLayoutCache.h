#pragma once
// Texts of item cells laid out once and drawn again from there, exactly as QPainter::drawText()
// would draw them in a rectangle: a view that repaints its rows every half second would otherwise
// elide and shape every text anew each time, which costs more than drawing it. The texts of a few
// screens of rows are kept; the oldest go first.
#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QString>

class QFontMetrics;
class QPainter;
class QRect;

class KTextLayoutCache {
public:
    KTextLayoutCache();

    // Draws `text`, first elided at the right to `width` with `elision`, the metrics of
    // `elisionFont` (an item option's), in the painter's font and pen, as drawText(rect,
    // alignment, elided) would.
    void draw(QPainter* painter, const QRect& rect, int alignment, const QString& text, int width,
              const QFont& elisionFont, const QFontMetrics& elision);

private:
    static constexpr int TEXTS_KEPT = 4096;

    struct Key {
        QString text;
        int width;
        QFont elisionFont;
        QFont font;
        Qt::LayoutDirection direction;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.width, key.elisionFont, key.font, int(key.direction));
        }
    };
    struct Laid {
        QString shown;
        QStaticText text;
        // What drawText() places the line by: its advance and its height.
        qreal advance = 0;
        qreal height = 0;
        // Breaks, tabs and the like, which drawText() lays out by rules of its own: drawn by it.
        bool special = false;
    };

    const Laid& laidOut(const QPainter* painter, const QString& text, int width, const QFont& elisionFont,
                        const QFontMetrics& elision);

    QCache<Key, Laid> _texts;
};
