#pragma once
// The fields of a url-encoded form (a command's body, a query), in the order they came.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace standin {
class Form {
public:
    // Null when the text is no well-formed form: a pair without "=", an empty name, or text
    // that is not UTF-8 once decoded.
    static std::optional<Form> parse(const QByteArray& encoded);

    bool contains(const QString& name) const;
    // The value of the first field of that name; empty when absent.
    QString value(const QString& name) const;
    // The values of name[0], name[1], ... up to the first missing index.
    QStringList array(const QString& name) const;
    const QList<QPair<QString, QString>>& fields() const { return _fields; }

private:
    QList<QPair<QString, QString>> _fields;
};
} // namespace standin
