#include "utils/logmask.h"

#include <QRegularExpression>
#include <QStringList>

namespace utils {
namespace {
const QStringList& secretNames()
{
    static const QStringList names = {QStringLiteral("sid"), QStringLiteral("p"), QStringLiteral("auth"),
        QStringLiteral("key"), QStringLiteral("password"), QStringLiteral("currentpassword"),
        QStringLiteral("newpassword"), QStringLiteral("param_sid")};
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

namespace {
// The patterns are compiled once per thread: the exchange runs on several worker threads at once,
// and the message handler on whichever thread logs.
QString maskedXml(QString text)
{
    thread_local const QRegularExpression attribute(
        QStringLiteral(R"(((?<![\w.:-])%1\s*=\s*)(["'])(?:(?!\2).)*\2)").arg(secretNamePattern()),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    thread_local const QRegularExpression element(
        QStringLiteral(R"((<(%1)(?:\s[^>]*)?>)[^<]*(</\2\s*>))").arg(secretNamePattern()),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(attribute, QStringLiteral("\\1\\2%1\\2").arg(QLatin1String(LOG_MASK)));
    text.replace(element, QStringLiteral("\\1%1\\3").arg(QLatin1String(LOG_MASK)));
    return text;
}
} // namespace

QByteArray maskSecretsInXml(const QByteArray& xml)
{
    return maskedXml(QString::fromUtf8(xml)).toUtf8();
}

QString maskSecretsInText(const QString& text)
{
    // A field in a link or a form: its name starts the text or follows "&", "?" or anything but a
    // name's characters, and its value runs up to the next "&". In a link carried inside another
    // one, percent-encoded once or twice, "=", "&" and "?" are encoded the same number of times.
    thread_local const QList<QRegularExpression> fields = [] {
        // Built by joining: QString::arg would take "%26" for a place holder.
        const QStringList encodings = {QStringLiteral("%"), QStringLiteral("%25")};
        QString after = QStringLiteral("(?<![\\w.%-])");
        for (const QString& percent : encodings)
            after += QStringLiteral("|(?<=") + percent + QStringLiteral("26)|(?<=") + percent + QStringLiteral("3F)");
        const QString name = QStringLiteral("(?:") + after + QStringLiteral(")") + secretNamePattern()
                           + QStringLiteral("(?:\\[[^\\]\\s=&]*\\])?");
        const QString valueCharacter = QStringLiteral("[^&\\s\"'<>]");
        QList<QRegularExpression> patterns {QRegularExpression(QStringLiteral("(") + name + QStringLiteral("=)") + valueCharacter
                                                                   + QStringLiteral("+"),
                                                               QRegularExpression::CaseInsensitiveOption)};
        for (const QString& percent : encodings) {
            patterns << QRegularExpression(QStringLiteral("(") + name + percent + QStringLiteral("3D)(?:(?!") + percent
                                               + QStringLiteral("26)") + valueCharacter + QStringLiteral(")+"),
                                           QRegularExpression::CaseInsensitiveOption);
        }
        return patterns;
    }();
    QString masked = maskedXml(text);
    for (const QRegularExpression& field : fields)
        masked.replace(field, QStringLiteral("\\1") + QLatin1String(LOG_MASK));
    return masked;
}
} // namespace utils
