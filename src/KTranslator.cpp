#include "KTranslator.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QUrl>

#include "KMain.h"
#include "config.h"
#include "net/ServiceEndpoint.h"

namespace {
const char* const CONTEXT = "KTranslator";
const QString LANGUAGE_KEY = QStringLiteral("Kernel/Language");
const QString ENGLISH = QStringLiteral("english");
// The four texts by which a catalogue names itself.
const char* const KEY_TEXT = QT_TRANSLATE_NOOP("KTranslator", "system");
const char* const NAME_TEXT = QT_TRANSLATE_NOOP("KTranslator", "System");
const char* const CREDIT_TEXT = QT_TRANSLATE_NOOP("KTranslator", "Translator");
const char* const CODE_TEXT = QT_TRANSLATE_NOOP("KTranslator", "en");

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
    QLocale::setDefault(QLocale(QLocale::English));
    qtTranslator = new QTranslator(this);
    const QString systemLanguage = QLocale::languageToString(QLocale::system().language());
    loadLanguage(App->GetSettings()->value(LANGUAGE_KEY, systemLanguage).toString());
    QCoreApplication::installTranslator(this);
    QCoreApplication::installTranslator(qtTranslator);
    languageCode = tr(CODE_TEXT);
}

QDir KTranslator::languagesFolder()
{
    return QDir(QDir::searchPaths(QStringLiteral("languages")).value(0));
}

QStringList KTranslator::catalogueFiles(const QDir& folder)
{
    return folder.entryList({QCoreApplication::applicationName().toLower() + QStringLiteral("_*.qm")}, QDir::Files,
                            QDir::Name | QDir::IgnoreCase);
}

bool KTranslator::loadLanguage(const QString& language)
{
    const QDir folder = languagesFolder();
    qDebug().noquote() << "Looking for languages in" << folder.path();
    const QString wanted = language.isEmpty() ? ENGLISH : language;
    for (const QString& file : catalogueFiles(folder)) {
        QTranslator candidate;
        if (!candidate.load(file, folder.absolutePath())) {
            qInfo().noquote() << "Error loading" << file;
            continue;
        }
        if (identification(candidate, KEY_TEXT).toLower() != wanted.toLower())
            continue;
        if (!load(file, folder.absolutePath()))
            qInfo().noquote() << "Error loading translations:" << file;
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
    App->GetSettings()->setValue(LANGUAGE_KEY, language);
}

QString KTranslator::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    // Source texts are UTF-8, as everywhere in Qt 6.
    if (text.isEmpty())
        text = QString::fromUtf8(sourceText);
    return expandPlaceholders(text);
}

QString KTranslator::expandPlaceholders(QString text)
{
    qsizetype start = text.indexOf(QLatin1String("${"));
    while (start >= 0) {
        const qsizetype end = text.indexOf(u'}', start);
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

QString KTranslator::url(const QString& key)
{
    const auto pair = [](const char* name, const QString& value) {
        return QByteArray(name) + QUrl::toPercentEncoding(value);
    };
    const QByteArray query = pair("?param_version=", config::VERSION) + pair("&param_lg=", App->translator->languageCode)
                           + pair("&param_page=", key) + pair("&param_branding=", App->branding);
    QString script = QStringLiteral("redirect.php");
    QByteArray extra;
    if (key == QLatin1String("news")) {
        script = QStringLiteral("news.php");
    } else if (key == QLatin1String("logo")) {
        script = QStringLiteral("logo.php");
    } else if (key == QLatin1String("newsapi")) {
        script = QStringLiteral("newsapi.php");
        extra = "&label=true";
    }
    const QString link = QStringLiteral("https://www.") + net::webDomain() + QStringLiteral("/advertising/software-website/")
                       + script + QString::fromLatin1(query + extra);
    qDebug().noquote() << link;
    return link;
}

QString KTranslator::agoString(const QDate& date)
{
    if (!date.isValid())
        return tr("Undefined date");
    const qint64 daysBack = date.daysTo(QDate::currentDate());
    if (daysBack <= 0)
        return tr("today");
    if (daysBack == 1)
        return tr("yesterday");
    if (daysBack >= 7)
        return tr("the %1").arg(QLocale().toString(date, QLocale::ShortFormat));
    switch (date.dayOfWeek()) {
    case 1:
        return tr("monday");
    case 2:
        return tr("tuesday");
    case 3:
        return tr("wednesday");
    case 4:
        return tr("thursday");
    case 5:
        return tr("friday");
    case 6:
        return tr("saturday");
    default:
        return tr("sunday");
    }
}

QString KTranslator::locationString(const QString& path)
{
    const qsizetype itemSep = path.lastIndexOf(QLatin1Char('\\'));
    if (itemSep < 0)
        return QString();
    const QString folderPath = path.left(itemSep);
    const qsizetype folderSep = folderPath.lastIndexOf(QLatin1Char('\\'));
    if (folderSep < 0)
        return QString();
    return QStringLiteral("%1 ( %2 )").arg(folderPath.mid(folderSep + 1), folderPath.left(folderSep));
}
