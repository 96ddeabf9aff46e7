#include "utils/xml.h"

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
    return xmlField(record, name, attributeLayout).value_or(QString()).toInt();
}
} // namespace utils
