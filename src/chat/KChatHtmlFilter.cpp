/*
 * Rebuilds chat HTML from an allowed set instead of cutting forbidden parts out of it. The filter
 * first swaps each well-formed emoticon unit for a numbered placeholder picture, lets a
 * QTextDocument parse the result, and then writes the parsed fragments out again with only the
 * styles, links and pictures known here. The list filled while the units are taken out is the one
 * indexed when they are put back, so both steps must share it within one call. Text of a refused
 * link or tag survives, escaped.
 */
#include "chat/KChatHtmlFilter.h"

#include <QList>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include "chat/KChatMessage.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"

namespace {
// Stands for one emoticon unit while the rest is parsed.
const QString UNIT_SOURCE = QStringLiteral("quillmesh-unit:");

// A document that never loads a resource: neither pictures nor style sheets named by the text.
class ScratchDocument : public QTextDocument {
public:
    // The base implementation may go on to open a local file named by the text, so it is
    // deliberately not called.
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// A width or height of 0 means that no size is given, and tag() then leaves the attribute out.
struct Picture {
    QString source;
    int width = 0;
    int height = 0;

    QString tag() const
    {
        // The source lands inside a quoted attribute, so a quote in it has to be escaped or it
        // would end the attribute early.
        QString tag = QStringLiteral("<img src=\"") + source.toHtmlEscaped() + u'"';
        if (width > 0)
            tag += QStringLiteral(" width=\"%1\"").arg(width);
        if (height > 0)
            tag += QStringLiteral(" height=\"%1\"").arg(height);
        return tag + QStringLiteral(" />");
    }
};

// The sequence is held as plain text, not as HTML: whoever writes it into markup has to escape it.
struct Unit {
    QString sequence;
    Picture picture;
};

Picture pictureOf(const QTextImageFormat& format)
{
    // Sizes come from the sender, so they are clamped before the conversion to int: 9000 becomes
    // 4096, and -5 becomes 0, which drops the attribute.
    return Picture{format.name(), int(qBound(0.0, format.width(), 4096.0)), int(qBound(0.0, format.height(), 4096.0))};
}

// The first picture of a piece of HTML, read by the rich-text parser.
Picture firstPicture(const QString& html)
{
    // Parsing the tag rather than copying it means that only the source and the size are carried
    // over; every other attribute of the sender's tag is lost here.
    ScratchDocument document;
    document.setHtml(html);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                return pictureOf(format.toImageFormat());
        }
    }
    return Picture{};
}

// The sequence of a unit as text. Senders write it as typed, filtered text has it escaped: the
// entities are read back so that filtering twice gives the same text.
QString sequenceText(const QString& sequence)
{
    QString text = sequence;
    // The ampersand entity must be replaced last. For "&amp;lt;" this order gives "&lt;"; with the
    // ampersand first, the new "&lt;" would be decoded a second time into "<".
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// Takes the emoticon units out of the text, each replaced by a picture that names its place in
// the list. A unit whose picture may not be shown leaves its sequence as text.
QString takeUnits(const QString& html, QList<Unit>& units)
{
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = html.indexOf(KChatMessage::SEQ_START, from);
        if (start < 0)
            break;
        // A unit is the sequence between its markers followed directly by the picture between its
        // own markers. Each position becomes -1 when the one before it was not found, so a single
        // test below covers every missing marker.
        const qsizetype seqEnd = html.indexOf(KChatMessage::SEQ_END, start);
        const qsizetype imgStart = seqEnd < 0 ? -1 : seqEnd + KChatMessage::SEQ_END.size();
        const qsizetype imgEnd = imgStart < 0 ? -1 : html.indexOf(KChatMessage::IMG_END, imgStart);
        if (imgEnd < 0 || !QStringView(html).mid(imgStart).startsWith(KChatMessage::IMG_START)) {
            // Not a complete unit: the text up to and including the "<" is copied and the search
            // resumes one character later, which guarantees progress and still finds a proper unit
            // that starts further on.
            out += QStringView(html).mid(from, start + 1 - from);
            from = start + 1;
            continue;
        }
        out += QStringView(html).mid(from, start - from);
        const qsizetype sequenceStart = start + KChatMessage::SEQ_START.size();
        Unit unit;
        unit.sequence = sequenceText(html.mid(sequenceStart, seqEnd - sequenceStart));
        const qsizetype tagStart = imgStart + KChatMessage::IMG_START.size();
        unit.picture = firstPicture(html.mid(tagStart, imgEnd - tagStart));
        if (KChatHtmlFilter::isAllowedPicture(unit.picture.source)) {
            // The number is taken before the unit is appended, so it equals the unit's index: the
            // first unit is 0.
            out += QStringLiteral("<img src=\"%1%2\" />").arg(UNIT_SOURCE).arg(units.size());
            units.append(unit);
        } else {
            // The output is parsed as HTML afterwards, so a sequence such as "<3" must be escaped
            // to remain text.
            out += unit.sequence.toHtmlEscaped();
        }
        from = imgEnd + KChatMessage::IMG_END.size();
    }
    return out + html.mid(from);
}

// Links get their underline and colour from whoever shows them, so those of a link are not kept.
QString styleOf(const QTextCharFormat& format)
{
    const bool link = format.isAnchor();
    QString style;
    // Only weights above normal count as bold, and the value is capped at 900.
    if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() > QFont::Normal)
        style += QStringLiteral("font-weight:%1;").arg(qMin(format.fontWeight(), 900));
    if (format.fontItalic())
        style += QStringLiteral("font-style:italic;");
    if (format.fontUnderline() && !link)
        style += QStringLiteral("text-decoration: underline;");
    // Without a brush the text has no colour of its own and takes that of the page that shows it.
    if (format.foreground().style() != Qt::NoBrush && !link)
        style += QStringLiteral("color:%1;").arg(format.foreground().color().name());
    return style;
}

QString textOf(const QString& text)
{
    // The rich-text parser turns a line break into U+2028. Escaping comes first, since the other
    // order would escape the inserted tag as well.
    return text.toHtmlEscaped().replace(QChar(0x2028), QStringLiteral("<br />"));
}

QString pictureText(const QTextImageFormat& format, const QList<Unit>& units)
{
    const QString name = format.name();
    if (name.startsWith(UNIT_SOURCE)) {
        bool ok = false;
        // The message itself may spell a placeholder name, so the number is checked against the
        // list; one that names no unit yields nothing.
        const int index = QStringView(name).mid(UNIT_SOURCE.size()).toInt(&ok);
        if (!ok || index < 0 || index >= units.size())
            return QString();
        const Unit& unit = units.at(index);
        return KChatMessage::SEQ_START + unit.sequence.toHtmlEscaped() + KChatMessage::SEQ_END + KChatMessage::IMG_START
            + unit.picture.tag() + KChatMessage::IMG_END;
    }
    if (!KChatHtmlFilter::isAllowedPicture(name))
        return QString();
    return pictureOf(format).tag();
}

QString fragmentText(const QTextFragment& fragment, const QList<Unit>& units, KChatHtmlFilter::ELinks links)
{
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
        // Equal pictures side by side make one fragment of several characters.
        return pictureText(format.toImageFormat(), units).repeated(fragment.length());
    }
    QString text = textOf(fragment.text());
    // The style goes inside the link. A link that is not allowed loses its anchor but keeps its
    // text.
    const QString style = styleOf(format);
    if (!style.isEmpty())
        text = QStringLiteral("<span style=\"") + style + QStringLiteral("\">") + text + QStringLiteral("</span>");
    const QString href = format.anchorHref();
    if (format.isAnchor() && KChatHtmlFilter::isAllowedLink(href, links))
        text = QStringLiteral("<a href=\"") + href.toHtmlEscaped() + QStringLiteral("\">") + text + QStringLiteral("</a>");
    return text;
}

bool isUserSegment(const QString& segment)
{
    // The pattern is not anchored at the start, so other text may precede "_user_". It uses "\z"
    // because "$" would also accept a trailing newline.
    static const QRegularExpression form(QStringLiteral("_user_[0-9]{1,10}\\z"));
    return form.match(segment).hasMatch();
}
} // namespace

bool KChatHtmlFilter::isAllowedPicture(const QString& source)
{
    // Only letters are accepted between the folder and ".png", so the name cannot hold a slash or
    // dots that lead elsewhere.
    static const QRegularExpression builtIn(QStringLiteral("^:/smileys/[A-Za-z]+\\.png\\z"));
    return builtIn.match(source).hasMatch() || KNetworkCache::isValidRessourceName(source);
}

bool KChatHtmlFilter::isAllowedLink(const QString& href, ELinks links)
{
    const QUrl url(href, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")
        || scheme == QLatin1String("quillmesh"))
        return true;
    if (scheme != QLatin1String("chat") || url.host() != QLatin1String("localhost"))
        return false;
    // Empty parts are skipped, so doubled slashes do not change the count. An invite request has
    // three segments, of which the second must name a user; the third is not examined.
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    if (segments.size() == 3 && segments.at(0) == QLatin1String("makemeturn_inviterequest"))
        return isUserSegment(segments.at(1));
    return links == NOTICE_LINKS && segments.size() == 2 && segments.at(0) == QLatin1String("makemeturn_acceptrequest")
        && isUserSegment(segments.at(1));
}

QString KChatHtmlFilter::filter(const QString& html, ELinks links)
{
    // Without a tag or an entity, text holds no markup.
    if (!html.contains(u'<') && !html.contains(u'&'))
        return html;
    QList<Unit> units;
    ScratchDocument document;
    // Units must come out before parsing, because the parser does not know their markers and would
    // lose the tie between sequence and picture.
    document.setHtml(takeUnits(html, units));
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid())
                text += fragmentText(it.fragment(), units, links);
        }
        blocks.append(text);
    }
    // Trailing empty paragraphs are dropped, while empty ones in the middle stay as blank lines
    // the sender meant to keep apart.
    while (!blocks.isEmpty() && blocks.last().isEmpty())
        blocks.removeLast();
    // A single paragraph is returned without its tags; with no block left, value(0) gives an empty
    // string.
    if (blocks.size() <= 1)
        return blocks.value(0);
    return QStringLiteral("<p>") + blocks.join(QStringLiteral("</p><p>")) + QStringLiteral("</p>");
}
