// "ChangeDetails": the signed-in user's profile as the profile editor saves it, all of it at
// once: the notifications not listed are turned off. A new address waits for validation (an
// empty one leaves the addresses as they are). The answer holds the user's own record.
#include <QRegularExpression>

#include "CommandTable.h"
#include "ObjectAnswers.h"
#include "Validation.h"

namespace standin::commands {
namespace {
constexpr qsizetype MAX_FULL_NAME = 32;
constexpr qsizetype MAX_DESCRIPTION = 4096;
constexpr qsizetype MAX_TAGS = 30;

const QStringList& notificationEvents()
{
    static const QStringList events = {QStringLiteral("INVITE_REQUEST"), QStringLiteral("INVITE_ACCEPT"),
        QStringLiteral("OFFLINEMESSAGE"), QStringLiteral("QUILLMESH_NEWS")};
    return events;
}

// The notifications of the form ("notifications[EVENT]" = ways joined by "|"); null when one
// names an event or a way the service does not know.
std::optional<QMap<QString, QString>> notifications(const Form& form)
{
    static const QString prefix = QStringLiteral("notifications[");
    QMap<QString, QString> result;
    for (const auto& [name, ways] : form.fields()) {
        if (!name.startsWith(prefix))
            continue;
        if (!name.endsWith(u']'))
            return std::nullopt;
        const QString event = name.sliced(prefix.size()).chopped(1);
        if (!notificationEvents().contains(event))
            return std::nullopt;
        for (const QString& way : ways.split(u'|')) {
            if (way != QLatin1String("EMAIL"))
                return std::nullopt;
        }
        result.insert(event, ways);
    }
    return result;
}

// The profile of the form over the stored one; null when a value breaks its rule.
std::optional<Profile> changedProfile(const Form& form, Profile profile)
{
    static const QRegularExpression countryCode(QStringLiteral("^([A-Za-z]{2})?\\z"));
    const std::optional<QMap<QString, QString>> chosen = notifications(form);
    profile.fullName = form.value(QStringLiteral("fullname")).trimmed();
    profile.country = form.value(QStringLiteral("country")).toLower();
    const QString birthDate = form.value(QStringLiteral("birthdate"));
    profile.birthDate = QDate::fromString(birthDate, Qt::ISODate);
    profile.description = form.value(QStringLiteral("description")).trimmed();
    profile.exDirectory = form.value(QStringLiteral("exdirectory")) == QLatin1String("YES");
    profile.showInNews = form.value(QStringLiteral("showinnews")) == QLatin1String("YES");
    profile.tags = form.value(QStringLiteral("tags")).split(u' ', Qt::SkipEmptyParts);
    profile.tags.removeDuplicates();
    bool valid = chosen && profile.fullName.size() <= MAX_FULL_NAME && countryCode.match(profile.country).hasMatch()
        && (birthDate.isEmpty() || (profile.birthDate.isValid() && profile.birthDate <= QDate::currentDate()))
        && profile.description.size() <= MAX_DESCRIPTION && profile.tags.size() <= MAX_TAGS;
    for (const QString& tag : profile.tags)
        valid = valid && validation::isTag(tag);
    if (!valid)
        return std::nullopt;
    profile.notifications = *chosen;
    return profile;
}
} // namespace

Answer changeDetails(const CommandRequest& request)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const Form& form = request.form;
    const qint64 me = user->account.id;
    const int format = user->account.format;
    const QString gender = form.value(QStringLiteral("gender"));
    std::optional<Profile> profile = changedProfile(form, request.store.profile(me));
    if (!profile || (!gender.isEmpty() && gender != QLatin1String("M") && gender != QLatin1String("F")))
        return badRequest();
    if (form.value(QStringLiteral("id")) != QString::number(me))
        return statusAnswer(QStringLiteral("USER_NOT_FOUND"), format);
    const QString email = form.value(QStringLiteral("email")).trimmed();
    const bool newAddress = !email.isEmpty() && email != user->account.email && email != profile->nextEmail;
    if (newAddress && !validation::isEmailAddress(email))
        return statusAnswer(QStringLiteral("TOO_MUCH_EMAILS"), format);
    // Giving back the validated address drops the one that was waiting.
    if (email == user->account.email)
        profile->nextEmail.clear();
    else if (newAddress)
        profile->nextEmail = email;
    Store& store = request.store;
    if (!store.saveProfile(me, *profile) || !store.setAccountText(me, "gender", gender)
        || (newAddress && !store.recordMail(me, email, QStringLiteral("validation"), QString())))
        return statusAnswer(QStringLiteral("SERVER_ERROR"), format, 500);
    AnswerDocument answer(format, QStringLiteral("OK"));
    writeUserRecord(answer, store, *user, me);
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin::commands
