#pragma once
// Reading the service's records, which come in two layouts: scalar fields as attributes of the
// record (layout 2), or as child elements whose text is the value (layout 1).
#include <optional>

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
} // namespace utils
