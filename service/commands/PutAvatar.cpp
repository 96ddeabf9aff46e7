// "PutAvatar": a new picture and thumbnail (a PNG) for the signed-in user or one of his groups,
// both of bounded size and of a known picture format; the answer's root carries the new version.
#include "AnswerDocument.h"
#include "CommandTable.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_BYTES = 81920;
// An 81 x 81 PNG, whatever its content, stays well below this.
constexpr qsizetype MAX_THUMBNAIL_BYTES = 32768;

// The picture formats kept, each recognised by the first bytes of its data: a format name and
// data that do not agree are refused, so that what is served is what it says it is.
bool isPicture(const QString& format, const QByteArray& data)
{
    static const QList<QPair<QStringList, QByteArray>> signatures = {
        {{QStringLiteral("png")}, QByteArrayLiteral("\x89PNG\r\n\x1a\n")},
        {{QStringLiteral("jpeg"), QStringLiteral("jpg")}, QByteArrayLiteral("\xff\xd8\xff")},
        {{QStringLiteral("gif")}, QByteArrayLiteral("GIF8")},
        {{QStringLiteral("bmp")}, QByteArrayLiteral("BM")},
        {{QStringLiteral("webp")}, QByteArrayLiteral("RIFF")},
    };
    for (const auto& [names, signature] : signatures) {
        if (names.contains(format.toLower()))
            return data.startsWith(signature)
                && (format.toLower() != QLatin1String("webp") || data.mid(8, 4) == QByteArrayLiteral("WEBP"));
    }
    return false;
}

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
    if (data.size() > MAX_BYTES || thumbnail.size() > MAX_THUMBNAIL_BYTES)
        return statusAnswer(QStringLiteral("AVATAR_TOO_LARGE"), answerFormat);
    if (!isPicture(format, data) || !isPicture(QStringLiteral("png"), thumbnail))
        return badRequest();
    const std::optional<int> version = request.store.putAvatar(type, id, format, data, thumbnail);
    if (!version)
        return statusAnswer(QStringLiteral("SERVER_ERROR"), answerFormat, 500);
    AnswerDocument answer(answerFormat, QStringLiteral("OK"));
    answer.root().setAttribute(QStringLiteral("avVersion"), *version);
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
