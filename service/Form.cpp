/*
 * Splits url-encoded text into name and value pairs and looks them up by scanning the list.
 * Parsing is all or nothing: one bad pair discards the whole form, while empty text gives a form
 * without fields.
 */
#include "Form.h"

#include <QMap>
#include <QStringDecoder>

namespace standin {
namespace {
std::optional<QString> decode(QByteArray text)
{
    // Plus signs become spaces before the percent escapes are decoded, so an escaped plus
    // survives: a+b%2Bc gives "a b+c".
    text.replace('+', ' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(text);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}
} // namespace

std::optional<Form> Form::parse(const QByteArray& encoded)
{
    Form form;
    if (encoded.isEmpty())
        return form;
    for (const QByteArray& pair : encoded.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // Zero means an empty name and -1 no equals sign, which also rejects the empty pair in
        // a=1&&b=2.
        if (equals <= 0)
            return std::nullopt;
        const std::optional<QString> name = decode(pair.left(equals));
        const std::optional<QString> value = decode(pair.mid(equals + 1));
        if (!name || !value || name->isEmpty())
            return std::nullopt;
        form._fields.append({*name, *value});
    }
    return form;
}

bool Form::contains(const QString& name) const
{
    for (const auto& field : _fields) {
        if (field.first == name)
            return true;
    }
    return false;
}

QString Form::value(const QString& name) const
{
    for (const auto& [key, value] : _fields) {
        if (key == name)
            return value;
    }
    return QString();
}

QStringList Form::array(const QString& name) const
{
    const QString prefix = name + QLatin1Char('[');
    QMap<int, QString> byIndex;
    for (const auto& [key, value] : _fields) {
        if (!key.startsWith(prefix) || !key.endsWith(QLatin1Char(']')))
            continue;
        bool ok = false;
        // For ids[12] the prefix takes 4 of 7 characters, so the slice is 7 - 4 - 1 = 2 long and
        // reads 12.
        const int index = QStringView(key).sliced(prefix.size(), key.size() - prefix.size() - 1).toInt(&ok);
        if (ok && index >= 0 && !byIndex.contains(index))
            byIndex.insert(index, value);
    }
    QStringList values;
    // Indexes 0, 1 and 3 give two values, in index order and not in the order they came.
    for (int i = 0; byIndex.contains(i); ++i)
        values << byIndex.value(i);
    return values;
}
} // namespace standin
