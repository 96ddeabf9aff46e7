/*
 * Loads the catalogue of the wanted language and has Qt send the application's texts through
 * translate(), which falls back to the source text and fills in placeholders such as the product
 * name. The constructor sets this up: loadLanguage() matches catalogues by the key they give
 * themselves, changes the default QLocale and loads the toolkit's texts. The static helpers turn
 * dates, sizes, speeds, user kinds and country codes into text with tr() and that default locale,
 * so they speak the chosen language only once the constructor has run. Web links and country names
 * also read languageCode, through App->translator.
 */
#include "KTranslator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHostAddress>
#include <QLocale>
#include <QSettings>
#include <QUrl>
#include <algorithm>

#include "KMain.h"
#include "config.h"
#include "net/ServiceEndpoint.h"
#include "utils/Countries.h"

#include "KNetwork.h"
#include "KUserMe.h"

namespace {
const char* const CONTEXT = "KTranslator";
const QString LANGUAGE_KEY = QStringLiteral("Kernel/Language");
const QString ENGLISH = QStringLiteral("english");
// The four texts by which a catalogue names itself.
const char* const KEY_TEXT = QT_TRANSLATE_NOOP("KTranslator", "system");
const char* const NAME_TEXT = QT_TRANSLATE_NOOP("KTranslator", "System");
const char* const CREDIT_TEXT = QT_TRANSLATE_NOOP("KTranslator", "Translator");
const char* const CODE_TEXT = QT_TRANSLATE_NOOP("KTranslator", "en");

// Asks this one catalogue directly, not the installed translators, so a text it lacks comes back
// empty instead of as the source text. languages() depends on that to leave out a catalogue
// without a key or a name.
QString identification(const QTranslator& catalogue, const char* source)
{
    return catalogue.QTranslator::translate(CONTEXT, source);
}

// The replacement of a placeholder name, or a null text for a name that is not ours.
QString placeholderValue(const QString& name)
{
    if (name == QLatin1String("PRODUCTNAME"))
        return QCoreApplication::applicationName();
    if (name == QLatin1String("FULLPRODUCTNAME")) {
        QString full = QCoreApplication::applicationName() + u' ' + config::VERSION;
        if (!config::RELEASE_CHANNEL.isEmpty())
            full += u' ' + config::RELEASE_CHANNEL;
        return full;
    }
    if (name == QLatin1String("PRODUCTDOMAIN"))
        return net::webDomain();
    const QLatin1String link("LINKWEBSITE:");
    if (name.startsWith(link))
        return KTranslator::url(name.mid(link.size()));
    return QString();
}
} // namespace

KTranslator::KTranslator(QObject* parent)
    : QTranslator(parent)
{
    // Dates and numbers follow English until loadLanguage() finds a catalogue, and stay so when it
    // finds none.
    QLocale::setDefault(QLocale(QLocale::English));
    qtTranslator = new QTranslator(this);
    // languageToString() gives the English name of the language, such as French, which
    // loadLanguage() compares without regard to case with the key of each catalogue. It serves
    // only while the settings hold no value at all.
    const QString systemLanguage = QLocale::languageToString(QLocale::system().language());
    loadLanguage(App->GetSettings()->value(LANGUAGE_KEY, systemLanguage).toString());
    // Qt asks the translator installed last first, and this one answers with the source text when
    // it has no translation. Installed after the toolkit's, it would keep that catalogue from ever
    // being asked.
    QCoreApplication::installTranslator(this);
    QCoreApplication::installTranslator(qtTranslator);
    // tr() goes through the installed translators, so this has to follow the two installs; with no
    // catalogue it is the source text, "en".
    languageCode = tr(CODE_TEXT);
}

QDir KTranslator::languagesFolder()
{
    return QDir(QDir::searchPaths(QStringLiteral("languages")).value(0));
}

QStringList KTranslator::catalogueFiles(const QDir& folder)
{
    // With an application named Demo the pattern is demo_*.qm. The sorted order matters when two
    // catalogues carry the same key: loadLanguage() takes the first.
    return folder.entryList({QCoreApplication::applicationName().toLower() + QStringLiteral("_*.qm")}, QDir::Files,
                            QDir::Name | QDir::IgnoreCase);
}

// Tries the catalogues one after another until one names itself with the wanted key, and returns
// whether one did. When none does, it calls itself once with English; if that is missing too, it
// returns false and nothing has been loaded.
bool KTranslator::loadLanguage(const QString& language)
{
    const QDir folder = languagesFolder();
    qDebug().noquote() << "Looking for languages in" << folder.path();
    const QString wanted = language.isEmpty() ? ENGLISH : language;
    for (const QString& file : catalogueFiles(folder)) {
        // Each file is first opened in a translator of its own, because load() on this object
        // would throw away the texts it already holds, even for a catalogue of another language.
        QTranslator candidate;
        if (!candidate.load(file, folder.absolutePath())) {
            qInfo().noquote() << "Error loading" << file;
            continue;
        }
        if (identification(candidate, KEY_TEXT).toLower() != wanted.toLower())
            continue;
        if (!load(file, folder.absolutePath()))
            qInfo().noquote() << "Error loading translations:" << file;
        // Cuts the locale out of the file name: for an application named Demo, demo_fr.qm loses
        // its first five characters and everything from the dot on, which leaves fr. QLocale and
        // the name of the toolkit's catalogue, qt_fr.qm, are both built from it.
        const QString localeName = file.mid(QCoreApplication::applicationName().size() + 1).section(u'.', 0, 0);
        QLocale::setDefault(QLocale(localeName));
        const QString qtFile = QStringLiteral("qt_") + localeName + QStringLiteral(".qm");
        if (!qtTranslator->load(qtFile, folder.absolutePath()))
            qInfo().noquote() << "Error loading translations:" << qtFile;
        qInfo().noquote() << "Local loaded:" << localeName;
        return true;
    }
    return wanted == ENGLISH ? false : loadLanguage(ENGLISH);
}

QList<QPair<QString, QString>> KTranslator::languages() const
{
    QList<QPair<QString, QString>> result;
    const QDir folder = languagesFolder();
    for (const QString& file : catalogueFiles(folder)) {
        QTranslator catalogue;
        if (!catalogue.load(file, folder.absolutePath()))
            continue;
        const QString key = identification(catalogue, KEY_TEXT).toLower();
        QString display = identification(catalogue, NAME_TEXT);
        const QString translatedBy = identification(catalogue, CREDIT_TEXT);
        if (key.isEmpty() || display.isEmpty())
            continue;
        if (!translatedBy.isEmpty() && translatedBy != QLatin1String("Translator") && translatedBy != QLatin1String("X"))
            display += QStringLiteral(" (") + tr("Translated by %1").arg(translatedBy) + u')';
        result.append({display, key});
    }
    return result;
}

QString KTranslator::language() const
{
    // Tells the language in use, as the loaded catalogue names it. It can differ from
    // languageInSettings() after a fallback to English or once a new choice has been stored, since
    // storing does not load anything.
    return tr(KEY_TEXT).toLower();
}

QString KTranslator::languageString() const
{
    return tr(NAME_TEXT);
}

QString KTranslator::languageInSettings() const
{
    return App->GetSettings()->value(LANGUAGE_KEY).toString();
}

void KTranslator::setLanguageInSettings(const QString& language)
{
    // An empty language is no choice: what is stored stays, and so does its absence, with which
    // the next start follows the system's language (a stored empty value would load English).
    if (language.isEmpty())
        return;
    App->GetSettings()->setValue(LANGUAGE_KEY, language);
}

QString KTranslator::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    // The base class returns an empty text for one the catalogue lacks; putting the source in its
    // place before expanding lets placeholders work in untranslated texts too.
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    // Source texts are UTF-8, as everywhere in Qt 6.
    if (text.isEmpty())
        text = QString::fromUtf8(sourceText);
    return expandPlaceholders(text);
}

QString KTranslator::expandPlaceholders(QString text)
{
    // Scans from left to right. In "Get ${PRODUCTNAME}!" start is 4 and end is 17, so the token
    // has 14 characters and its name is the 11 after the first two.
    qsizetype start = text.indexOf(QLatin1String("${"));
    while (start >= 0) {
        const qsizetype end = text.indexOf(u'}', start);
        // With no closing brace from here on, no later placeholder can be complete either, so the
        // rest stays as it is.
        if (end < 0)
            break;
        const QString token = text.mid(start, end - start + 1);
        const QString value = placeholderValue(token.mid(2, token.size() - 3));
        qsizetype next = end + 1;
        if (!value.isNull()) {
            text.replace(token, value);
            // Go on right after what was put in, whatever its length.
            next = start + value.size();
        }
        start = text.indexOf(QLatin1String("${"), next);
    }
    return text;
}

// ---- Text helpers and web links -------------------------------------------------------------

namespace {
QString currentLanguageCode()
{
    return App && App->translator ? App->translator->languageCode : QStringLiteral("en");
}

// Days from the date to today (negative for a date in the future).
qint64 daysBack(const QDate& date)
{
    return date.daysTo(QDate::currentDate());
}

// The French catalogue names its language "fr": a case-sensitive "FR" would never match it, and
// a French interface would list its countries in English.
const char* countryName(const utils::CountryRow& row)
{
    return currentLanguageCode().compare(QLatin1String("FR"), Qt::CaseInsensitive) == 0 ? row.french
                                                                                      : row.english;
}

// The site answers on "www." + the web domain; a loopback stand-in, addressed by IP or
// "localhost", has no such name and is used as it is.
QString webSiteHost()
{
    const QString domain = net::webDomain();
    const QString host = QUrl(QStringLiteral("https://") + domain).host();
    if (!QHostAddress(host).isNull() || host == QLatin1String("localhost"))
        return domain;
    return QStringLiteral("www.") + domain;
}

std::optional<KTranslator::WebSession> currentWebSession()
{
    const KUserMe* me = KUserMe::me();
    if (App && App->network && App->network->isOpened() && me)
        return KTranslator::WebSession{me->name(), me->communityName(), App->network->sid()};
    return std::nullopt;
}
} // namespace

QString KTranslator::agoString(const QDate& date)
{
    if (!date.isValid())
        return tr("Undefined date");
    const qint64 days = daysBack(date);
    if (days <= 0)
        return tr("today");
    if (days == 1)
        return tr("yesterday");
    // Only two to six days back are named by weekday. At seven the name would be the same as
    // today's, so the date itself is given.
    if (days >= 7)
        return tr("the %1").arg(QLocale().toString(date, QLocale::ShortFormat));
    const QString weekdays[] = {tr("monday"), tr("tuesday"), tr("wednesday"), tr("thursday"),
                                tr("friday"), tr("saturday"), tr("sunday")};
    return weekdays[date.dayOfWeek() - 1];
}

QString KTranslator::agoString(const QDateTime& dateTime)
{
    return agoString(dateTime.date()) + QStringLiteral(", ") + QLocale().toString(dateTime, QLocale::ShortFormat);
}

QString KTranslator::agoDaysString(const QDate& date)
{
    if (date.isValid() && daysBack(date) >= 2)
        return tr("%1 days").arg(daysBack(date));
    return agoString(date);
}

QString KTranslator::dateString(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().toString(tr("MM/dd/yyyy hh:mm AP"));
}

QString KTranslator::dateToString(const QDate& date)
{
    return QLocale().toString(date, tr("MMMM d, yyyy"));
}

QString KTranslator::ageString(const QDate& birthDate)
{
    if (!birthDate.isValid())
        return QString();
    const QDate today = QDate::currentDate();
    // The difference in years is one too many until this year's birthday: born on 15 June 2000, a
    // user is 19 on 14 June 2020.
    int age = today.year() - birthDate.year();
    if (today.month() < birthDate.month() || (today.month() == birthDate.month() && today.day() < birthDate.day()))
        --age;
    if (age <= 1)
        return dateToString(birthDate);
    return tr("%2 (%1 years)").arg(age).arg(dateToString(birthDate));
}

QString KTranslator::userSinceString(const QDate& start)
{
    if (!start.isValid())
        return tr("always");
    // A start after today has no elapsed time to tell: the date alone.
    if (daysBack(start) < 0)
        return dateToString(start);
    const QDate today = QDate::currentDate();
    // Counts whole months, taking one off while the day of the month has not been reached. From 31
    // January 2023 to 1 March 2024 that is 14 less 1, so 13, which reads as 1 year and 1 month.
    int months = (today.year() - start.year()) * 12 + (today.month() - start.month());
    if (today.day() < start.day())
        --months;
    const int years = months / 12;
    const int remaining = months % 12;

    QString yearsPart;
    if (years == 1)
        yearsPart = tr("1 year");
    else if (months > 23)
        yearsPart = tr("%1 years").arg(years);

    // A whole number of years needs no second part, and a span under a month is told in days: up
    // to six as agoString() says it, then as a count.
    QString monthsPart;
    if (remaining == 1)
        monthsPart = tr("1 month");
    else if (remaining > 1)
        monthsPart = tr("%1 months").arg(remaining);
    else if (years == 0)
        monthsPart = daysBack(start) <= 6 ? agoString(start) : tr("%1 days").arg(daysBack(start));

    const QString separator = !yearsPart.isEmpty() && !monthsPart.isEmpty()
                                  ? QLatin1Char(' ') + tr("and") + QLatin1Char(' ')
                                  : QString();
    return dateToString(start) + QStringLiteral(" (") + yearsPart + separator + monthsPart + QLatin1Char(')');
}

QString KTranslator::userStatusString(EUserType type, const QDate& since)
{
    // The numbers are those KUser::typeFromString() gives by position in its list: 1 is
    // accepteduser, 2 inviteduser, 3 invitemeuser and 4 banneduser. userTypeString() uses the same
    // ones.
    switch (static_cast<int>(type)) {
    case 1:
        return tr("In my network since %1").arg(userSinceString(since));
    case 2:
        return tr("Invited in my network since %1").arg(userSinceString(since));
    case 3:
        return tr("User who invites me in his/her network since %1").arg(userSinceString(since));
    case 4:
        return tr("Banned from my network");
    default:
        // The user, a user not found and an unknown kind read as their kind's name.
        return userTypeString(type);
    }
}

QString KTranslator::userTypeString(EUserType type)
{
    switch (static_cast<int>(type)) {
    case 0:
        return tr("Me");
    case 1:
        return tr("Accepted user");
    case 2:
        return tr("Invited user");
    case 3:
        return tr("User who invites me");
    case 4:
        return tr("Banned user");
    case 5:
        return tr("Type of user not found");
    case 6:
        return tr("Unknown user type");
    default:
        return QString();
    }
}

QString KTranslator::invitationsLeftString(int count)
{
    if (count < 0)
        return QString();
    if (count == 0)
        return tr("You don't have any invitation to answer");
    if (count == 1)
        return tr("You have 1 invitation waiting to be answered");
    return tr("You have %1 invitations waiting to be answered").arg(QString::number(count));
}

QString KTranslator::fileSizeString(qint64 bytes)
{
    if (bytes < 0)
        return tr("Unknown");
    const QString units[] = {tr("B"), tr("KB"), tr("MB"), tr("GB"), tr("TB")};
    constexpr int lastUnit = 4;
    // 1536 bytes are divided once and read 1.5 KB; 999 stay 999 B, without a decimal. Nothing
    // follows TB, so larger sizes only grow in that unit.
    double value = double(bytes);
    int unit = 0;
    // Steps up at 1000 while dividing by 1024, so a unit never shows four integer digits
    // except when rounding carries (1,000.0 KB).
    while (value >= 1000 && unit < lastUnit) {
        value /= 1024;
        ++unit;
    }
    return QLocale().toString(value, 'f', unit == 0 ? 0 : 1) + QLatin1Char(' ') + units[unit];
}

QString KTranslator::fileWeightString(int count, qint64 bytes)
{
    if (count < 0)
        return tr("Unknown");
    const QString files = count == 1 ? tr("1 file") : tr("%1 files").arg(QLocale().toString(count));
    return QStringLiteral("%1 (%2)").arg(fileSizeString(bytes), files);
}

QString KTranslator::trafficSizeString(qint64 done, qint64 total)
{
    if (done < 0 && total < 0)
        return fileSizeString(total);
    return fileSizeString(done) + QLatin1Char('/') + fileSizeString(total);
}

QString KTranslator::trafficSpeedString(double kilobytesPerSecond)
{
    if (kilobytesPerSecond < 0)
        return QStringLiteral("--%1- %2").arg(QLocale().decimalPoint(), tr("KB/s"));
    if (kilobytesPerSecond < 1000)
        return QLocale().toString(kilobytesPerSecond, 'f', 1) + QLatin1Char(' ') + tr("KB/s");
    return QLocale().toString(kilobytesPerSecond / 1024, 'f', 1) + QLatin1Char(' ') + tr("MB/s");
}

QString KTranslator::trafficRemainingTimeString(int seconds)
{
    if (seconds < 0)
        return QStringLiteral("--:--:--");
    // Hours stop at 99 to keep them to two digits. A time of 3725 seconds reads 01:02:05.
    constexpr int maxShownSeconds = 99 * 3600 + 59 * 60 + 59;
    const int hours = seconds <= maxShownSeconds ? seconds / 3600 : 99;
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, zero)
        .arg((seconds / 60) % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

QString KTranslator::locationString(const QString& path)
{
    // The last backslash cuts off the item and the one before it separates its folder from the way
    // there: music\live\song.mp3 gives live ( music ). With fewer than two backslashes the text is
    // null.
    const qsizetype itemSeparator = path.lastIndexOf(QLatin1Char('\\'));
    if (itemSeparator < 0)
        return QString();
    const QString folderPath = path.left(itemSeparator);
    const qsizetype folderSeparator = folderPath.lastIndexOf(QLatin1Char('\\'));
    if (folderSeparator < 0)
        return QString();
    return QStringLiteral("%1 ( %2 )").arg(folderPath.mid(folderSeparator + 1), folderPath.left(folderSeparator));
}

QString KTranslator::removeAccents(const QString& text)
{
    // The two texts are read side by side, so they must keep the same length and order; a letter
    // added to one needs its plain form at the same place in the other. Accented capitals become
    // small letters: Élan turns into elan, while Elan stays as it is.
    static const QString accented = QStringLiteral(u"àâäåãáÂÄÀÅÃÁæÆçÇéèêëÉÊËÈïîìíÏÎÌÍñÑöôóòõÓÔÖÒÕšùûüúÜÛÙÚýÿž");
    static const QString plain = QStringLiteral(u"aaaaaaaaaaaaaacceeeeeeeeiiiiiiiinnoooooooooosuuuuuuuuyyz");
    QString result = text;
    for (QChar& c : result) {
        if (const qsizetype i = accented.indexOf(c); i >= 0)
            c = plain.at(i);
    }
    return result;
}

QString KTranslator::nameFromCountryCode(const QString& code)
{
    for (const utils::CountryRow* row = utils::COUNTRIES; row->code; ++row) {
        if (code == QLatin1String(row->code))
            return QString::fromUtf8(countryName(*row));
    }
    return QString();
}

QString KTranslator::codeFromCountryName(const QString& name)
{
    // Looks the name up in the interface language, as countryNames() lists it. A name kept from a
    // session in the other language finds no code unless both languages spell it alike.
    for (const utils::CountryRow* row = utils::COUNTRIES; row->code; ++row) {
        if (name == QString::fromUtf8(countryName(*row)))
            return QString::fromLatin1(row->code);
    }
    return QString();
}

QStringList KTranslator::countryNames()
{
    QStringList names;
    for (const utils::CountryRow* row = utils::COUNTRIES; row->code; ++row)
        names << QString::fromUtf8(countryName(*row));
    return names;
}

QPixmap KTranslator::pixmapFromCountryCode(const QString& code)
{
    // The code comes from profiles written by other users: only letters may reach the path.
    const bool lettersOnly = !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
    if (!lettersOnly)
        return QPixmap();
    return QPixmap(QStringLiteral("images:flags/") + code + QStringLiteral(".gif"));
}

QString KTranslator::url(const QString& key)
{
    return url(key, currentWebSession());
}

QString KTranslator::url(const QString& key, const std::optional<WebSession>& session)
{
    // Percent-encodes each value so that a character such as & in a name cannot end the parameter
    // early: a&b becomes a%26b.
    auto pair = [](const char* name, const QString& value) {
        return QLatin1String(name) + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    QString query = pair("?param_version=", config::VERSION) + pair("&param_lg=", currentLanguageCode())
                    + pair("&param_page=", key) + pair("&param_branding=", App ? App->branding : QString());
    QString logged = query;
    if (session) {
        query += pair("&param_user_name=", session->userName) + pair("&param_community=", session->community);
        // The debug line below prints this copy instead of the real query. It is taken before the
        // session id is added, and a further parameter that must stay out of the log has to be
        // added after it as well.
        logged = query;
        query += pair("&param_sid=", session->sid);
    }

    QString script = QStringLiteral("redirect.php");
    QString extra;
    if (key == QLatin1String("news")) {
        script = QStringLiteral("news.php");
    } else if (key == QLatin1String("newsapi")) {
        script = QStringLiteral("newsapi.php");
        extra = QStringLiteral("&label=true");
    } else if (key == QLatin1String("logo")) {
        script = QStringLiteral("logo.php");
    }
    const QString base = QStringLiteral("https://") + webSiteHost() + QStringLiteral("/advertising/software-website/") + script;
    qDebug().noquote() << base + logged + extra;
    return base + query + extra;
}
