// The text helpers and web links of the translator.
#include <QDir>
#include <QSet>
#include <QUrlQuery>
#include <algorithm>
#include <QLocale>
#include <QTest>

#include "KMain.h"
#include "KTranslator.h"
#include "TestMain.h"
#include "config.h"

namespace {
// Filled by captureMessages for the whole run; a test that reads it has to clear it first.
QStringList g_debugLines;
// Set by initTestCase when it installs captureMessages, which calls it without a null check.
QtMessageHandler g_previousHandler = nullptr;

// Keeps a copy of the debug lines and passes every message on, so the normal test output stays
// complete.
void captureMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg)
        g_debugLines << text;
    g_previousHandler(type, context, text);
}

// A negative number gives a future date: daysAgo(-1) is tomorrow.
QDate daysAgo(int days)
{
    return QDate::currentDate().addDays(-days);
}

// Needs a valid date. dayOfWeek counts from 1 for Monday to 7 for Sunday, hence the minus one; an
// invalid date gives 0 and would index before the table.
QString weekday(const QDate& date)
{
    static const char* const names[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    return QString::fromLatin1(names[date.dayOfWeek() - 1]);
}

// Takes the month name from the default locale at the time of the call, so the expected text has
// to be built under the same locale as the tested one.
QString longDate(const QDate& date)
{
    return QLocale().toString(date, QStringLiteral("MMMM d, yyyy"));
}
} // namespace

// Qt Test runs each private slot as a test and fills it from the slot of the same name with
// "_data" added, once per row. The texts under test depend on the default locale, the language
// code, the branding and an environment variable, which initTestCase and cleanup hold at known
// values.
class tst_KTranslatorText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void fileSizeString_data();
    void fileSizeString();
    void fileWeightString_data();
    void fileWeightString();
    void trafficSizeString_data();
    void trafficSizeString();
    void trafficSpeedString_data();
    void trafficSpeedString();
    void trafficRemainingTimeString_data();
    void trafficRemainingTimeString();
    void numbersFollowTheDefaultLocale();
    void agoString_data();
    void agoString();
    void agoStringOfDateTime();
    void agoDaysString_data();
    void agoDaysString();
    void dateStrings();
    void ageString_data();
    void ageString();
    void userSinceString_data();
    void userSinceString();
    void userStrings_data();
    void userStrings();
    void invitationsLeftString_data();
    void invitationsLeftString();
    void locationString_data();
    void locationString();
    void removeAccents_data();
    void removeAccents();
    void countries_data();
    void countries();
    void countryTableIsComplete();
    void pixmapFromCountryCode_data();
    void pixmapFromCountryCode();
    void url_data();
    void url();
    void urlHostFromTheWebDomain_data();
    void urlHostFromTheWebDomain();
    void loggedUrlNeverHoldsTheSessionId();
};

void tst_KTranslatorText::initTestCase()
{
    // Fixes separators, month names and date order, so the results do not depend on the machine's
    // own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qunsetenv("QUILLMESH_SERVICE_HOST");
    // The flags that the build copies beside the program (the test runs from another folder).
    QDir::addSearchPath(QStringLiteral("images"), qEnvironmentVariable("QUILLMESH_BIN_DIR") + QStringLiteral("/images"));
    // The handler returned here is the one that captureMessages forwards to.
    g_previousHandler = qInstallMessageHandler(captureMessages);
}

// Undoes what single tests change: the French locale, the language code of the country tests, and
// the branding and host of the link tests.
void tst_KTranslatorText::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    App->translator->languageCode = QStringLiteral("en");
    App->branding.clear();
    qunsetenv("QUILLMESH_SERVICE_HOST");
}

void tst_KTranslatorText::fileSizeString_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("999") << qint64(999) << "999 B";
    // A unit is left at 1000 but the division is by 1024: 1000 / 1024 is 0.98, shown as "1.0 KB".
    QTest::newRow("1000 steps up") << qint64(1000) << "1.0 KB";
    QTest::newRow("1536") << qint64(1536) << "1.5 KB";
    QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
    // The unit is chosen before rounding. 1023999 / 1024 is 999.999, still below 1000, so it stays
    // in KB and then rounds up to "1,000.0".
    QTest::newRow("999.999 KB rounds up") << qint64(1023999) << "1,000.0 KB";
    QTest::newRow("2.3 MB") << qint64(2411724) << "2.3 MB";
    QTest::newRow("1 TiB") << (qint64(1) << 40) << "1.0 TB";
    // TB is the last unit, so larger values just grow: 2^50 / 2^40 is 1024.
    QTest::newRow("stays in TB") << (qint64(1) << 50) << "1,024.0 TB";
    QTest::newRow("negative") << qint64(-1) << "Unknown";
}

void tst_KTranslatorText::fileSizeString()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::fileSizeString(bytes), text);
}

void tst_KTranslatorText::fileWeightString_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("several files") << 3 << qint64(2411724) << "2.3 MB (3 files)";
    QTest::newRow("one file") << 1 << qint64(0) << "0 B (1 file)";
    QTest::newRow("no file") << 0 << qint64(0) << "0 B (0 files)";
    // The count follows the locale too and gets its thousands separator.
    QTest::newRow("count with separator") << 1234 << qint64(1000) << "1.0 KB (1,234 files)";
    // A negative count hides even a valid size, while a negative size, as in the next row, still
    // leaves the count readable.
    QTest::newRow("negative count") << -1 << qint64(5) << "Unknown";
    QTest::newRow("negative size") << 2 << qint64(-1) << "Unknown (2 files)";
}

void tst_KTranslatorText::fileWeightString()
{
    QFETCH(int, count);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::fileWeightString(count, bytes), text);
}

void tst_KTranslatorText::trafficSizeString_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("both known") << qint64(512) << qint64(2048) << "512 B/2.0 KB";
    // With both values unknown the text is a single word, not "Unknown/Unknown"; with one unknown
    // the other is still shown.
    QTest::newRow("both negative") << qint64(-1) << qint64(-1) << "Unknown";
    QTest::newRow("done negative") << qint64(-1) << qint64(1000) << "Unknown/1.0 KB";
    QTest::newRow("total negative") << qint64(1000) << qint64(-1) << "1.0 KB/Unknown";
}

void tst_KTranslatorText::trafficSizeString()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::trafficSizeString(done, total), text);
}

void tst_KTranslatorText::trafficSpeedString_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0.0 KB/s";
    QTest::newRow("one decimal") << 12.34 << "12.3 KB/s";
    // The input is already in KB/s. As with file sizes, the unit is chosen before rounding, so
    // 999.96 stays in KB.
    QTest::newRow("999.96 rounds up in KB") << 999.96 << "1,000.0 KB/s";
    // From 1000 the value is divided by 1024: 0.98, shown as "1.0 MB/s".
    QTest::newRow("1000 steps up") << 1000.0 << "1.0 MB/s";
    QTest::newRow("2048") << 2048.0 << "2.0 MB/s";
    QTest::newRow("negative") << -1.0 << "--.- KB/s";
}

void tst_KTranslatorText::trafficSpeedString()
{
    QFETCH(double, speed);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::trafficSpeedString(speed), text);
}

void tst_KTranslatorText::trafficRemainingTimeString_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00:00:00";
    QTest::newRow("3661") << 3661 << "01:01:01";
    // 99 hours, 59 minutes and 59 seconds are 356400 + 3540 + 59 = 359999, the largest time shown
    // exactly.
    QTest::newRow("last uncapped") << 359999 << "99:59:59";
    // 360061 seconds are 100 hours, 1 minute and 1 second. Just the hours are cut to 99; the
    // minutes and seconds stay as they are.
    QTest::newRow("capped hours keep true minutes") << 360061 << "99:01:01";
    QTest::newRow("negative") << -5 << "--:--:--";
}

void tst_KTranslatorText::trafficRemainingTimeString()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::trafficRemainingTimeString(seconds), text);
}

void tst_KTranslatorText::numbersFollowTheDefaultLocale()
{
    // Changes the number and date locale but not the language of the texts, so the units remain
    // "KB".
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(KTranslator::fileSizeString(1536), QStringLiteral("1,5 KB"));
    // The placeholder for an unknown speed takes its decimal sign from the locale as well.
    QCOMPARE(KTranslator::trafficSpeedString(-1), QStringLiteral("--,- KB/s"));
    // The month name is French, but the order of day and year comes from a fixed pattern.
    QCOMPARE(KTranslator::dateToString(QDate(2024, 3, 5)), QStringLiteral("mars 5, 2024"));
}

void tst_KTranslatorText::agoString_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("invalid") << QDate() << "Undefined date";
    // A future date counts as today and does not give a negative distance.
    QTest::newRow("tomorrow") << daysAgo(-1) << "today";
    QTest::newRow("today") << daysAgo(0) << "today";
    QTest::newRow("yesterday") << daysAgo(1) << "yesterday";
    QTest::newRow("2 days") << daysAgo(2) << weekday(daysAgo(2));
    QTest::newRow("3 days") << daysAgo(3) << weekday(daysAgo(3));
    QTest::newRow("6 days") << daysAgo(6) << weekday(daysAgo(6));
    // Seven days back has the same weekday as today, so its name would be ambiguous and the short
    // date takes over.
    QTest::newRow("7 days") << daysAgo(7) << "the " + daysAgo(7).toString(QStringLiteral("M/d/yy"));
}

void tst_KTranslatorText::agoString()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::agoString(date), text);
}

void tst_KTranslatorText::agoStringOfDateTime()
{
    const QDateTime when(daysAgo(1), QTime(14, 5));
    // The part before the comma is the text for the date alone; the part after it is the whole
    // date and time in the locale's short form.
    QCOMPARE(KTranslator::agoString(when), "yesterday, " + QLocale().toString(when, QLocale::ShortFormat));
}

void tst_KTranslatorText::agoDaysString_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("invalid") << QDate() << "Undefined date";
    QTest::newRow("today") << daysAgo(0) << "today";
    QTest::newRow("yesterday") << daysAgo(1) << "yesterday";
    QTest::newRow("2 days") << daysAgo(2) << "2 days";
    // Unlike agoString, this one never changes to weekday names or a date in these rows; it goes
    // on counting days.
    QTest::newRow("30 days") << daysAgo(30) << "30 days";
}

void tst_KTranslatorText::agoDaysString()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::agoDaysString(date), text);
}

void tst_KTranslatorText::dateStrings()
{
    QCOMPARE(KTranslator::dateString(QDateTime(QDate(2024, 3, 5), QTime(14, 7))), QStringLiteral("03/05/2024 02:07 PM"));
    // Half past midnight reads 12:30 AM, since the 12-hour clock has no hour 0.
    QCOMPARE(KTranslator::dateString(QDateTime(QDate(2024, 12, 25), QTime(0, 30))), QStringLiteral("12/25/2024 12:30 AM"));
    QCOMPARE(KTranslator::dateToString(QDate(2024, 3, 5)), QStringLiteral("March 5, 2024"));
}

void tst_KTranslatorText::ageString_data()
{
    const QDate today = QDate::currentDate();
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QString>("text");
    QTest::newRow("invalid") << QDate() << "";
    // One day before the second birthday the age is still 1, and ages below 2 are not shown, so
    // the date stands alone.
    QTest::newRow("a day short of 2") << today.addYears(-2).addDays(1) << longDate(today.addYears(-2).addDays(1));
    QTest::newRow("second birthday") << today.addYears(-2) << longDate(today.addYears(-2)) + " (2 years)";
    // The extra 40 days are dropped: the age counts completed years.
    QTest::newRow("30 years") << today.addYears(-30).addDays(-40) << longDate(today.addYears(-30).addDays(-40)) + " (30 years)";
    QTest::newRow("newborn") << today << longDate(today);
}

void tst_KTranslatorText::ageString()
{
    QFETCH(QDate, birth);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::ageString(birth), text);
}

void tst_KTranslatorText::userSinceString_data()
{
    const QDate today = QDate::currentDate();
    QTest::addColumn<QDate>("start");
    // Just the part between the brackets; the test puts the long date in front of it.
    QTest::addColumn<QString>("elapsed");
    // 28 months are 2 * 12 + 4. A remainder of zero months is left out, as in the 24 months row.
    QTest::newRow("28 months") << today.addMonths(-28) << "2 years and 4 months";
    QTest::newRow("24 months") << today.addMonths(-24) << "2 years";
    QTest::newRow("14 months") << today.addMonths(-14) << "1 year and 2 months";
    QTest::newRow("12 months") << today.addMonths(-12) << "1 year";
    QTest::newRow("13 months") << today.addMonths(-13) << "1 year and 1 month";
    // 40 days are more than any one month and fewer than any two in a row, so this row gives one
    // month on whatever day it runs.
    QTest::newRow("40 days") << daysAgo(40) << "1 month";
    QTest::newRow("12 days") << daysAgo(12) << "12 days";
    QTest::newRow("7 days") << daysAgo(7) << "7 days";
    // Below a week the wording is that of agoString: a weekday, "yesterday" or "today".
    QTest::newRow("3 days") << daysAgo(3) << weekday(daysAgo(3));
    QTest::newRow("1 day") << daysAgo(1) << "yesterday";
    QTest::newRow("today") << daysAgo(0) << "today";
}

void tst_KTranslatorText::userSinceString()
{
    QFETCH(QDate, start);
    QFETCH(QString, elapsed);
    QCOMPARE(KTranslator::userSinceString(start), longDate(start) + " (" + elapsed + ")");
    // This check and the next one do not depend on the row: a null date means no known start, and
    // a future date gets no elapsed time in brackets.
    QCOMPARE(KTranslator::userSinceString(QDate()), QStringLiteral("always"));
    QCOMPARE(KTranslator::userSinceString(daysAgo(-40)), longDate(daysAgo(-40)));
}

void tst_KTranslatorText::userStrings_data()
{
    // Built from the same start date that the test passes to userStatusString, so the two texts
    // agree.
    const QString since = KTranslator::userSinceString(daysAgo(1));
    // Kept as an int and cast in the test, so that values outside the enumeration, 7 and -1, can
    // be tried too.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("kind");
    QTest::newRow("me") << 0 << "Me" << "Me";
    QTest::newRow("accepted") << 1 << "In my network since " + since << "Accepted user";
    QTest::newRow("invited") << 2 << "Invited in my network since " + since << "Invited user";
    QTest::newRow("invites me") << 3 << "User who invites me in his/her network since " + since << "User who invites me";
    QTest::newRow("banned") << 4 << "Banned from my network" << "Banned user";
    QTest::newRow("not found") << 5 << "Type of user not found" << "Type of user not found";
    QTest::newRow("unknown") << 6 << "Unknown user type" << "Unknown user type";
    QTest::newRow("out of range") << 7 << "" << "";
    QTest::newRow("negative") << -1 << "" << "";
}

void tst_KTranslatorText::userStrings()
{
    QFETCH(int, type);
    QFETCH(QString, status);
    QFETCH(QString, kind);
    QCOMPARE(KTranslator::userStatusString(static_cast<EUserType>(type), daysAgo(1)), status);
    QCOMPARE(KTranslator::userTypeString(static_cast<EUserType>(type)), kind);
}

void tst_KTranslatorText::invitationsLeftString_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << -1 << "";
    // Zero has a sentence of its own and does not use the plural form.
    QTest::newRow("none") << 0 << "You don't have any invitation to answer";
    QTest::newRow("one") << 1 << "You have 1 invitation waiting to be answered";
    // The count is written without a separator here, whereas fileWeightString writes 1,234.
    QTest::newRow("plain decimal") << 1234 << "You have 1234 invitations waiting to be answered";
}

void tst_KTranslatorText::invitationsLeftString()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::invitationsLeftString(count), text);
}

void tst_KTranslatorText::locationString_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    // The last part is dropped as the file's own name, the folder that holds it comes first, and
    // the path above goes in brackets.
    QTest::newRow("deep") << "a\\b\\c\\file" << "c ( a\\b )";
    QTest::newRow("two levels") << "b\\c\\file" << "c ( b )";
    // With one backslash there is no folder above to put in brackets, and the result is empty.
    QTest::newRow("single backslash") << "c\\file" << "";
    QTest::newRow("no backslash") << "file" << "";
    QTest::newRow("empty") << "" << "";
}

void tst_KTranslatorText::locationString()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QCOMPARE(KTranslator::locationString(path), text);
}

void tst_KTranslatorText::removeAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    // An accented capital becomes a small plain letter, while letters without an accent keep their
    // case.
    QTest::newRow("name") << QStringLiteral(u"Élodie Müller") << "elodie Muller";
    // Each character gives exactly one letter, so even the joined ae becomes a single "a".
    QTest::newRow("every accented letter")
        << QStringLiteral(u"àâäåãáÂÄÀÅÃÁæÆçÇéèêëÉÊËÈïîìíÏÎÌÍñÑöôóòõÓÔÖÒÕšùûüúÜÛÙÚýÿž")
        << "aaaaaaaaaaaaaacceeeeeeeeiiiiiiiinnoooooooooosuuuuuuuuyyz";
    // Only the small y with two dots is replaced; its capital, the joined oe and the sharp s pass
    // through unchanged.
    QTest::newRow("others stay") << QStringLiteral(u"Œuvre ß Ÿ ÿ!") << QStringLiteral(u"Œuvre ß Ÿ y!");
    QTest::newRow("empty") << "" << "";
}

void tst_KTranslatorText::removeAccents()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(KTranslator::removeAccents(text), plain);
}

void tst_KTranslatorText::countries_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("en us") << "en" << "us" << "United States of America";
    QTest::newRow("en ae") << "en" << "ae" << "United arab emirates";
    QTest::newRow("en cd") << "en" << "cd" << "Congo, the democratic republic of the";
    QTest::newRow("en cg") << "en" << "cg" << "Congo";
    QTest::newRow("en withdrawn cs") << "en" << "cs" << "Serbia and montenegro";
    QTest::newRow("FR ae") << "FR" << "ae" << QStringLiteral(u"Émirats Arabes Unis");
    QTest::newRow("FR ax") << "FR" << "ax" << QStringLiteral(u"Aland, îles d'");
    QTest::newRow("FR vi") << "FR" << "vi" << QStringLiteral(u"îles vierges des États-Unis");
    // The French names use "Congo" for more than one code, and the lookup by name returns the
    // first match. Its other code could not pass the round trip in the test, so it has no row.
    QTest::newRow("FR Congo is cd first") << "FR" << "cd" << "Congo";
    QTest::newRow("fr, as the French catalogue names it") << "fr" << "gb" << "Royaume-uni";
    // A language other than French gets the English names.
    QTest::newRow("another language is English") << "de" << "gb" << "United kingdom";
}

void tst_KTranslatorText::countries()
{
    QFETCH(QString, language);
    QFETCH(QString, code);
    QFETCH(QString, name);
    // Set directly, without loading a catalogue; cleanup puts "en" back.
    App->translator->languageCode = language;
    QCOMPARE(KTranslator::nameFromCountryCode(code), name);
    QCOMPARE(KTranslator::codeFromCountryName(name), code);
    // A missing name gives index -1, for which value() returns an empty string, so the comparison
    // fails cleanly instead of reading outside the list.
    QCOMPARE(KTranslator::countryNames().value(KTranslator::countryNames().indexOf(name)), name);
}

void tst_KTranslatorText::countryTableIsComplete()
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("FR")}) {
        App->translator->languageCode = language;
        const QStringList names = KTranslator::countryNames();
        QCOMPARE(names.size(), 240);
        QVERIFY(!names.contains(QString()));
    }
    App->translator->languageCode = QStringLiteral("en");
    const QStringList names = KTranslator::countryNames();
    // Andorra is first because the list goes by country code, not by name.
    QCOMPARE(names.first(), QStringLiteral("Andorra"));
    QCOMPARE(names.last(), QStringLiteral("Zimbabwe"));
    // Every English name leads back to its own code: no two rows share one.
    QStringList codes;
    for (const QString& name : names)
        codes << KTranslator::codeFromCountryName(name);
    // The names come in table order, so sorted codes mean that the table itself is sorted by code.
    QVERIFY(std::is_sorted(codes.begin(), codes.end()));
    // A set drops duplicates, so its full size proves that the codes are all different.
    QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 240);
    // Codes and names are matched with their exact case: "FR" and "france" find nothing.
    QCOMPARE(KTranslator::nameFromCountryCode(QStringLiteral("FR")), QString());
    QCOMPARE(KTranslator::nameFromCountryCode(QStringLiteral("rs")), QString());
    QCOMPARE(KTranslator::codeFromCountryName(QStringLiteral("france")), QString());
}

void tst_KTranslatorText::pixmapFromCountryCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("found");
    QTest::newRow("fr") << "fr" << true;
    QTest::newRow("withdrawn an") << "an" << true;
    // A country can be in the table without having a picture, so callers have to expect a null
    // pixmap.
    QTest::newRow("no flag for aq") << "aq" << false;
    QTest::newRow("no case change") << "FR" << false;
    QTest::newRow("unknown") << "zz" << false;
    QTest::newRow("empty") << "" << false;
    // A code with path parts must give no picture, even where the path would lead back to a flag
    // that exists.
    QTest::newRow("path outside the flags") << "../flags/fr" << false;
}

void tst_KTranslatorText::pixmapFromCountryCode()
{
    QFETCH(QString, code);
    QFETCH(bool, found);
    const QPixmap flag = KTranslator::pixmapFromCountryCode(code);
    QCOMPARE(!flag.isNull(), found);
    // A null pixmap has no size worth checking, so this applies to the rows with a flag.
    if (found)
        QCOMPARE(flag.size(), QSize(16, 11));
}

void tst_KTranslatorText::url_data()
{
    const QString base = QStringLiteral("https://www.example.test/advertising/software-website/");
    // Each link starts with these pairs in this order; the comparison is on the whole string, so
    // the order counts.
    const QString common = "?param_version=" + config::VERSION + "&param_lg=en&param_page=";
    // The values are percent-encoded: the accented letter becomes its two UTF-8 bytes, the space
    // %20 and the ampersand %26.
    const QString sessionPairs = QStringLiteral("&param_user_name=Zo%C3%A9%20B&param_community=fans%26co&param_sid=S3CR3T");

    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("link");
    // A key without a page of its own goes through redirect.php, while news, logo and newsapi each
    // have theirs.
    QTest::newRow("legal") << "legal" << false << base + "redirect.php" + common + "legal&param_branding=acme%20%2F1";
    QTest::newRow("news") << "news" << false << base + "news.php" + common + "news&param_branding=acme%20%2F1";
    QTest::newRow("logo") << "logo" << false << base + "logo.php" + common + "logo&param_branding=acme%20%2F1";
    QTest::newRow("newsapi") << "newsapi" << false
                             << base + "newsapi.php" + common + "newsapi&param_branding=acme%20%2F1&label=true";
    // Both the sign and the slash in the key are encoded, but the underscore is not.
    QTest::newRow("key encoded") << "help_error!E 1/x" << false
                                 << base + "redirect.php" + common + "help_error%21E%201%2Fx&param_branding=acme%20%2F1";
    QTest::newRow("signed in") << "update" << true
                               << base + "redirect.php" + common + "update&param_branding=acme%20%2F1" + sessionPairs;
    // The label comes last, after the session pairs.
    QTest::newRow("signed in newsapi") << "newsapi" << true
                                       << base + "newsapi.php" + common + "newsapi&param_branding=acme%20%2F1" + sessionPairs + "&label=true";
}

void tst_KTranslatorText::url()
{
    QFETCH(QString, key);
    QFETCH(bool, signedIn);
    QFETCH(QString, link);
    // Both the host and the branding have to be set before the link is built, since url takes them
    // from there.
    qputenv("QUILLMESH_SERVICE_HOST", "example.test");
    App->branding = QStringLiteral("acme /1");
    // Left empty for a signed-out user, and then no session pair may appear in the link.
    std::optional<KTranslator::WebSession> session;
    if (signedIn)
        session = KTranslator::WebSession{QStringLiteral(u"Zoé B"), QStringLiteral("fans&co"), QStringLiteral("S3CR3T")};
    const QString built = KTranslator::url(key, session);
    QCOMPARE(built, link);
    const qsizetype pairs = QUrlQuery(QUrl(built)).queryItems().size();
    // Four pairs are common: version, language, page and branding. A session adds three and
    // newsapi one, so a signed-in newsapi link has 8. A raw ampersand in "fans&co" would raise the
    // count.
    QCOMPARE(pairs, (signedIn ? 7 : 4) + (key == QLatin1String("newsapi") ? 1 : 0));
    if (!signedIn)
        QCOMPARE(KTranslator::url(key), link);
}

void tst_KTranslatorText::urlHostFromTheWebDomain_data()
{
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<QString>("host");
    QTest::newRow("name gets www") << QByteArray("example.test") << "www.example.test";
    QTest::newRow("name with port") << QByteArray("example.test:8443") << "www.example.test:8443";
    QTest::newRow("loopback stand-in") << QByteArray("127.0.0.1:47443") << "127.0.0.1:47443";
    QTest::newRow("localhost") << QByteArray("localhost:47443") << "localhost:47443";
    QTest::newRow("IPv6 loopback") << QByteArray("[::1]:47443") << "[::1]:47443";
}

void tst_KTranslatorText::urlHostFromTheWebDomain()
{
    QFETCH(QByteArray, domain);
    QFETCH(QString, host);
    // The value changes from row to row within one process, so url has to read it at each call and
    // cannot keep the first one.
    qputenv("QUILLMESH_SERVICE_HOST", domain);
    QVERIFY(KTranslator::url(QStringLiteral("legal")).startsWith("https://" + host + "/advertising/software-website/redirect.php?"));
}

void tst_KTranslatorText::loggedUrlNeverHoldsTheSessionId()
{
    // Earlier tests built links too, and their lines were captured as well.
    g_debugLines.clear();
    const QString link = KTranslator::url(QStringLiteral("newsapi"), KTranslator::WebSession{QStringLiteral("bob"), QString(), QStringLiteral("S3CR3T")});
    // Building one link has to write exactly one debug line, so any added debug output in url
    // would break this test.
    QCOMPARE(g_debugLines.size(), 1);
    const QString logged = g_debugLines.first();
    QVERIFY(!logged.contains(QLatin1String("param_sid")));
    QVERIFY(!logged.contains(QLatin1String("S3CR3T")));
    // The logged line is the real link with just this pair taken out; the rest, including the user
    // name, stays. The id needs no encoding, so it can be removed as written.
    QCOMPARE(logged, QString(link).remove(QStringLiteral("&param_sid=S3CR3T")));
}

QUILLMESH_TEST_MAIN(tst_KTranslatorText)
#include "tst_KTranslatorText.moc"
