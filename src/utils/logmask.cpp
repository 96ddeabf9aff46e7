#include "utils/logmask.h"

#include <QRegularExpression>
#include <QStringList>

namespace utils {
namespace {
const QStringList& secretNames()
{
    static const QStringList names = {QStringLiteral("sid"), QStringLiteral("p"), QStringLiteral("auth"),
        QStringLiteral("key"), QStringLiteral("password"), QStringLiteral("currentpassword"),
        QStringLiteral("newpassword")};
    return names;
}

QString secretNamePattern()
{
    return QStringLiteral("(?:%1)").arg(secretNames().join(QLatin1Char('|')));
}

constexpr qsizetype BASE64_LOG_HEAD = 48;
} // namespace

bool isSecretField(const QString& name)
{
    const QString base = name.section(QLatin1Char('['), 0, 0);
    return secretNames().contains(base, Qt::CaseInsensitive);
}

QByteArray loggableFormValue(const QString& name, const QByteArray& encodedValue)
{
    return isSecretField(name) ? QByteArray(LOG_MASK) : encodedValue;
}

QByteArray loggableBase64(const QByteArray& encodedValue)
{
    if (encodedValue.size() <= BASE64_LOG_HEAD)
        return encodedValue;
    return encodedValue.left(BASE64_LOG_HEAD) + "...(" + QByteArray::number(encodedValue.size()) + " chars)";
}

QByteArray maskSecretsInXml(const QByteArray& xml)
{
    // Built per call: the exchange runs on several worker threads at once.
    const QString names = secretNamePattern();
    const QRegularExpression attribute(
        QStringLiteral(R"((\s%1\s*=\s*)(["'])(?:(?!\2).)*\2)").arg(names),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression element(
        QStringLiteral(R"((<(%1)(?:\s[^>]*)?>)[^<]*(</\2\s*>))").arg(names),
        QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(xml);
    text.replace(attribute, QStringLiteral("\\1\\2%1\\2").arg(QLatin1String(LOG_MASK)));
    text.replace(element, QStringLiteral("\\1%1\\3").arg(QLatin1String(LOG_MASK)));
    return text.toUtf8();
}
} // namespace utils
