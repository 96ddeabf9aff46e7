/*
 * Reads record fields in either layout, and builds a document from a file only after a size check
 * and a streaming depth check.
 */
#include "utils/xml.h"

#include <QFile>
#include <QXmlStreamReader>

namespace utils {
std::optional<QString> xmlField(const QDomElement& record, const QString& name, bool attributeLayout)
{
    if (attributeLayout)
        return record.attribute(name);
    const QDomElement child = record.firstChildElement(name);
    if (child.isNull())
        return std::nullopt;
    return child.text();
}

int xmlInt(const QDomElement& record, const QString& name, bool attributeLayout)
{
    // A missing child element becomes empty text here, and toInt() turns that into 0.
    return xmlField(record, name, attributeLayout).value_or(QString()).toInt();
}

bool readSmallXmlFile(const QString& path, QDomDocument& document, qint64 maxBytes, int maxDepth)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return false;
    // Asking for one byte beyond the limit reveals a file that holds more than size() reported.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return false;
    // The stream reader keeps nothing but the open elements: it finds the depth in one pass.
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The root counts as depth 1, so exactly `maxDepth` nested elements still pass.
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return !reader.hasError() && document.setContent(bytes);
}
} // namespace utils
