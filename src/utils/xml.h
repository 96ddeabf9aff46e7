#pragma once
// Reading the service's records, which come in two layouts: scalar fields as attributes of the
// record (layout 2), or as child elements whose text is the value (layout 1).
#include <optional>

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace utils {
// A field of a record. In the attribute layout a missing field reads as empty text; in the
// child-element layout a missing field reads as no value, which leaves the stored one unchanged.
std::optional<QString> xmlField(const QDomElement& record, const QString& name, bool attributeLayout);

// A decimal 32-bit field; missing or malformed text gives 0.
int xmlInt(const QDomElement& record, const QString& name, bool attributeLayout);

// The id of a record: the attribute "id" or the child element "id".
inline int xmlId(const QDomElement& record, bool attributeLayout)
{
    return xmlInt(record, QStringLiteral("id"), attributeLayout);
}

// Reads one of the small XML files of the account's data folder into a document. A file larger
// than `maxBytes` or nested deeper than `maxDepth` elements is refused before it is parsed into a
// document, which takes time that grows with the square of the nesting: a damaged or planted file
// must not hold up the sign-in. False when the file cannot be read, is refused or is no XML.
bool readSmallXmlFile(const QString& path, QDomDocument& document, qint64 maxBytes, int maxDepth);
} // namespace utils
