/*
 * Walks a text document block by block and, within a block, fragment by fragment, and collects
 * what the character formats say.
 */
#include "ChatViewSupport.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace testsupport {
// A fragment is a run of text in one format, so a link with a bold word in its middle has three
// fragments and is listed three times.
QStringList documentLinks(const QTextDocument* document)
{
    QStringList hrefs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                hrefs << it.fragment().charFormat().anchorHref();
        }
    }
    return hrefs;
}

// The size is the one set in the document's format, not that of the image file; a picture without
// a set size reads as "name 0x0".
QStringList documentPictures(const QTextDocument* document)
{
    QStringList found;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                found << QStringLiteral("%1 %2x%3").arg(image.name()).arg(image.width()).arg(image.height());
            }
        }
    }
    return found;
}
} // namespace testsupport
