#include "utils/logmask.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

namespace utils {
namespace {
// Never destroyed, as the patterns made of them below.
const QStringList& secretNames()
{
    static const auto* const names = new QStringList {QStringLiteral("sid"), QStringLiteral("p"), QStringLiteral("auth"),
        QStringLiteral("key"), QStringLiteral("password"), QStringLiteral("currentpassword"),
        QStringLiteral("newpassword"), QStringLiteral("param_sid")};
    return *names;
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
// Every pattern that finds a secret's value, each replaced by its first group and the mask.
QList<QRegularExpression> secretPatterns()
{
    const QString names = secretNamePattern();
    const auto pattern = [](const QString& text, QRegularExpression::PatternOptions options = {}) {
        return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption | options);
    };
    // The service's answers: attributes and elements.
    QList<QRegularExpression> patterns {
        pattern(QStringLiteral(R"(((?<![\w.:-])%1\s*=\s*(["']))(?:(?!\2).)*(?=\2))").arg(names),
                QRegularExpression::DotMatchesEverythingOption),
        pattern(QStringLiteral(R"((<(%1)(?:\s[^>]*)?>)[^<]*(?=</\2\s*>))").arg(names)),
    };
    // A field of a link or a form: its name starts the text or follows "&", "?" or anything but a
    // name's characters, and its value runs up to the next "&". In a link carried inside another
    // one, percent-encoded once or twice, "=", "&" and "?" are encoded the same number of times.
    // Joined, not QString::arg'ed: arg would take "%26" for a place holder.
    const QStringList encodings = {QStringLiteral("%"), QStringLiteral("%25")};
    QString after = QStringLiteral("(?<![\\w.%-])");
    for (const QString& percent : encodings)
        after += QStringLiteral("|(?<=") + percent + QStringLiteral("26)|(?<=") + percent + QStringLiteral("3F)");
    const QString name = QStringLiteral("(?:") + after + QStringLiteral(")") + names + QStringLiteral("(?:\\[[^\\]\\s=&]*\\])?");
    const QString valueCharacter = QStringLiteral("[^&\\s\"'<>]");
    patterns << pattern(QStringLiteral("(") + name + QStringLiteral("=)") + valueCharacter + QStringLiteral("+"));
    for (const QString& percent : encodings) {
        patterns << pattern(QStringLiteral("(") + name + percent + QStringLiteral("3D)(?:(?!") + percent + QStringLiteral("26)")
                            + valueCharacter + QStringLiteral(")+"));
    }
    return patterns;
}

constexpr qsizetype XML_PATTERNS = 2;

// The patterns are made once and never destroyed: a message may come while the program's static
// objects are being destroyed at exit. One thread uses them at a time (the exchange masks answers
// on several worker threads at once, and the message handler runs on whichever thread logs).
Q_CONSTINIT QBasicMutex patternsInUse;

QString masked(QString text, bool answerOnly)
{
    static const auto* const patterns = new QList<QRegularExpression>(secretPatterns());
    const QMutexLocker lock(&patternsInUse);
    for (qsizetype i = 0; i < (answerOnly ? XML_PATTERNS : patterns->size()); ++i)
        text.replace(patterns->at(i), QStringLiteral("\\1") + QLatin1String(LOG_MASK));
    return text;
}
} // namespace

QByteArray maskSecretsInXml(const QByteArray& xml)
{
    return masked(QString::fromUtf8(xml), true).toUtf8();
}

QString maskSecretsInText(const QString& text)
{
    return masked(text, false);
}
} // namespace utils
