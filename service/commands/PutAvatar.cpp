// "PutAvatar": a new picture and thumbnail for the signed-in user or one of his groups; the
// answer's root carries the new version.
#include "AnswerDocument.h"
#include "CommandTable.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_BYTES = 81920;

QByteArray base64Field(const Form& form, const QString& name, bool* ok)
{
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(form.value(name).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    *ok = *ok && decoded && !decoded.decoded.isEmpty();
    return decoded.decoded;
}
} // namespace

Answer putAvatar(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const Form& form = request.form;
    const QString type = form.value(QStringLiteral("type"));
    const qint64 id = form.value(QStringLiteral("id")).toLongLong();
    const QString format = form.value(QStringLiteral("format"));
    bool ok = !format.isEmpty();
    const QByteArray data = base64Field(form, QStringLiteral("data"), &ok);
    const QByteArray thumbnail = base64Field(form, QStringLiteral("thumbnail"), &ok);
    if (!ok)
        return badRequest();
    const int answerFormat = user->account.format;
    const bool own = type == QLatin1String("USER") ? id == user->account.id
        : type == QLatin1String("GROUP")           ? request.store.group(user->account.id, id).has_value()
                                                   : false;
    if (!own)
        return statusAnswer(QStringLiteral("USER_NOT_FOUND"), answerFormat);
    if (data.size() > MAX_BYTES)
        return statusAnswer(QStringLiteral("AVATAR_TOO_LARGE"), answerFormat);
    const std::optional<int> version = request.store.putAvatar(type, id, format, data, thumbnail);
    if (!version)
        return statusAnswer(QStringLiteral("SERVER_ERROR"), answerFormat, 500);
    AnswerDocument answer(answerFormat, QStringLiteral("OK"));
    answer.root().setAttribute(QStringLiteral("avVersion"), *version);
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
