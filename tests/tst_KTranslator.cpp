/*
 * Checks how KTranslator finds, loads and applies its catalogues, first with small ones made on
 * the spot and then with the project's own. For the small ones, build turns a list of Catalogue
 * rows into .qm files and points the "languages" search path at their folder, where a KTranslator
 * constructed afterwards finds them. A stored language has to be in the settings before that
 * construction, because the checks read the translator's state straight after it. The settings,
 * the default locale and the search path are shared by the tests, so cleanup puts them back after
 * each row. The last test parses the .ts sources directly, without a translator.
 */
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>

#include "KMain.h"
#include "KTranslator.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "config.h"

namespace {
// One catalogue to build: its file name and the translations of its identification texts
// ("-" leaves a text out). "qt_*" files hold a toolkit text instead.
struct Catalogue {
    // Ends in ".qm"; build swaps that ending for ".ts" to name the source it compiles.
    QString file;
    // In build, key translates "system", name "System", credit "Translator" and code "en". A "qt_"
    // file uses name alone, as its text for "Cancel".
    QString key, name, credit, code;
};

// One message of a catalogue source: its source text, whether its translation is finished, and
// its text or plural forms.
struct Message {
    QString source;
    // Starts as false, so a message without any translation element counts as unfinished.
    bool finished = false;
    // One entry for an ordinary message, one per plural form for a numerus message.
    QStringList texts;
};

// Reads the message whose start the reader stands on, up to its end.
Message readMessage(QXmlStreamReader& xml)
{
    // Read before the loop, because attributes() belongs to the element the reader stands on and
    // changes with the first child.
    const bool plural = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
    Message message;
    // Stops at the end tag of the message. Each branch has to consume its child up to the child's
    // own end tag, or the next call would go down into that child instead of on to its sibling.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // A finished translation carries no type attribute; any value there, such as
            // "unfinished", makes the message unfinished. It is read before the text, which moves
            // the reader on.
            message.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            if (!plural)
                message.texts << xml.readElementText();
            // The forms of a plural message are child elements. This inner loop ends at the end
            // tag of the translation, which leaves the outer loop at the right level.
            while (plural && xml.readNextStartElement())
                message.texts << xml.readElementText();
        } else {
            xml.skipCurrentElement();
        }
    }
    return message;
}

// The argument markers (%1 to %9, %n) of a text, sorted.
QStringList markers(const QString& text)
{
    // Takes a single digit after the percent sign, so "%12" is found as "%1".
    static const QRegularExpression marker(QStringLiteral("%(?:\\d|n)"));
    QStringList found;
    for (const QRegularExpressionMatch& match : marker.globalMatch(text))
        found << match.captured();
    // Sorting lets a translation change the order of its arguments but not their number: "%1 of
    // %2" and "%2 sur %1" give equal lists, while "%1 %1" and "%1" do not.
    found.sort();
    return found;
}

// Whether a line may break in the space before a ":", ";", "?" or "!" that ends a word, as French
// writes them: the sign would then start a line of its own.
bool breaksBeforeSign(const QString& text)
{
    // The first class names the ordinary breaking whitespace, so a no-break space before the sign
    // does not match. The sign must also end its word: "Nom :" and "Nom :<br>" match, "a :b" does
    // not.
    static const QRegularExpression breakable(QStringLiteral("[\\t\\n\\r ][:;?!]([\\t\\n\\r <]|\\z)"));
    return breakable.match(text).hasMatch();
}
} // namespace
// Lets a test data column hold the list. The macro specialises a Qt template, so it stands outside
// the unnamed namespace and after the full definition of Catalogue.
Q_DECLARE_METATYPE(QList<Catalogue>)

class tst_KTranslator : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void placeholders_data();
    void placeholders();
    void everyTextIsExpanded();
    void builtCatalogues_data();
    void builtCatalogues();
    void loadLanguage_data();
    void loadLanguage();
    void languages_data();
    void languages();
    void catalogueTexts_data();
    void catalogueTexts();
    void everyMessageTranslated_data();
    void everyMessageTranslated();

private:
    // Not a slot, so Qt Test does not run it as a test. Callers check its result, since after a
    // failure the search path has not been moved to the new folder.
    bool build(const QList<Catalogue>& catalogues);
    // Shared by all calls of build, which empties it each time, and deleted with the test object.
    QTemporaryDir m_dir;
};

// Qt Test calls this after each row, also after one that failed, so a language loaded there does
// not leak into the next row.
void tst_KTranslator::cleanup()
{
    App->GetSettings()->remove("Kernel/Language");
    QLocale::setDefault(QLocale(QLocale::English));
    // Replaces the whole list for the prefix, which drops the temporary folder that build had set.
    QDir::setSearchPaths("languages", {App->appDirPath + "/languages"});
}

void tst_KTranslator::placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    // The channel brings its own leading space, so an empty one leaves no blank at the end of the
    // name.
    const QString full = "Quillmesh " + config::VERSION + (config::RELEASE_CHANNEL.isEmpty() ? "" : " " + config::RELEASE_CHANNEL);
    QTest::newRow("name") << "${PRODUCTNAME}" << "Quillmesh";
    QTest::newRow("twice") << "${PRODUCTNAME} and ${PRODUCTNAME}" << "Quillmesh and Quillmesh";
    QTest::newRow("full name") << "About ${FULLPRODUCTNAME}." << "About " + full + ".";
    QTest::newRow("domain") << "www.${PRODUCTDOMAIN}" << "www." + config::WEB_DOMAIN;
    // The 14 characters of the first placeholder shrink to 9, so the second one now starts at
    // position 9. A scan that went on from the old end would miss it.
    QTest::newRow("shorter replacement, then the next one") << "${PRODUCTNAME}${PRODUCTDOMAIN}" << "Quillmesh" + config::WEB_DOMAIN;
    QTest::newRow("others pass through") << "${FROM} invites you to check out ${PRODUCTNAME}"
                                         << "${FROM} invites you to check out Quillmesh";
    // An unknown placeholder must be stepped over; it may neither end the scan nor be removed.
    QTest::newRow("unknown, then known") << "${X}${PRODUCTNAME}" << "${X}Quillmesh";
    QTest::newRow("names are case-sensitive") << "${productname}" << "${productname}";
    QTest::newRow("unclosed") << "see ${PRODUCTNAME" << "see ${PRODUCTNAME";
    // The part after the colon is the key handed to url. The expected link comes from url itself,
    // so this row checks the placeholder and not the form of the link.
    QTest::newRow("web link") << "<a href='${LINKWEBSITE:legal}'>" << "<a href='" + KTranslator::url("legal") + "'>";
}

void tst_KTranslator::placeholders()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    QCOMPARE(KTranslator::expandPlaceholders(text), expanded);
}

void tst_KTranslator::everyTextIsExpanded()
{
    // Texts no catalogue knows come back as they are, expanded, whatever their context.
    QCOMPARE(QCoreApplication::translate("Nowhere", "Open ${PRODUCTNAME} now"), QStringLiteral("Open Quillmesh now"));
    // A placeholder that the translator does not know is left for the caller to fill in.
    QCOMPARE(QCoreApplication::translate("Nowhere", "${FROM} said"), QStringLiteral("${FROM} said"));
    // The two bytes are the UTF-8 form of one letter, so a source text has to be decoded as UTF-8
    // even when no catalogue holds it.
    QCOMPARE(QCoreApplication::translate("Nowhere", "caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
}

void tst_KTranslator::builtCatalogues_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("code");
    QTest::newRow("English") << "quillmesh_en.qm" << "english" << "en";
    QTest::newRow("French") << "quillmesh_fr.qm" << "french" << "fr";
}

void tst_KTranslator::builtCatalogues()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, code);
    // Needs QUILLMESH_BIN_DIR in the environment; without it the folder becomes "/languages" and
    // the message of the failed load shows that path.
    const QString folder = qEnvironmentVariable("QUILLMESH_BIN_DIR") + "/languages";
    QTranslator catalogue;
    // A plain QTranslator reads the file first, so a bad catalogue shows up here, apart from any
    // fault in how KTranslator picks one.
    QVERIFY2(catalogue.load(file, folder), qPrintable(folder + "/" + file));
    QCOMPARE(catalogue.translate("KTranslator", "system"), key);
    QVERIFY(!catalogue.translate("KTranslator", "System").isEmpty());
    QVERIFY(!catalogue.translate("KTranslator", "Translator").isEmpty());
    QCOMPARE(catalogue.translate("KTranslator", "en"), code);

    // From here the same file is reached the way the program does it, by search path and stored
    // key.
    QDir::setSearchPaths("languages", {folder});
    App->GetSettings()->setValue("Kernel/Language", key);
    KTranslator translator(nullptr);
    QCOMPARE(translator.languageCode, code);
    QCOMPARE(translator.language(), key);
    // The locale name has a country after the language, as in "fr_FR", so just its first two
    // letters are compared with the code.
    QCOMPARE(QLocale().name().left(2), code);
}

// Writes each catalogue as a .ts source, compiles it with lrelease and returns false at the first
// step that fails. An empty list is valid and leaves an empty folder, which the "no catalogue" row
// relies on.
bool tst_KTranslator::build(const QList<Catalogue>& catalogues)
{
    QDir dir(m_dir.path());
    // Removes the folder itself as well as its content, so mkpath has to create it again before
    // anything is written.
    dir.removeRecursively();
    dir.mkpath(".");
    for (const Catalogue& c : catalogues) {
        QString ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE TS><TS version=\"2.1\">";
        if (c.file.startsWith("qt_")) {
            ts += "<context><name>QDialogButtonBox</name><message><source>Cancel</source><translation>" + c.name
                + "</translation></message></context>";
        } else {
            ts += "<context><name>KTranslator</name>";
            // The wording "by %1" is the same in every catalogue built here, so a credit shown
            // with it has gone through a catalogue and not through the source text.
            const QList<QPair<const char*, QString>> texts = {
                {"system", c.key}, {"System", c.name}, {"Translator", c.credit}, {"en", c.code}, {"Translated by %1", "by %1"}};
            for (const auto& [source, translation] : texts) {
                // Passing both values to one arg() call fills the markers in a single pass. With
                // chained calls the translation would land in the %1 of "Translated by %1". The
                // texts go in as written, so they must be valid XML content.
                if (translation != "-")
                    ts += QString("<message><source>%1</source><translation>%2</translation></message>").arg(source, translation);
            }
            ts += "</context>";
        }
        ts += "</TS>";
        // Works on a copy, because replace() changes the string in place and the catalogue is
        // const.
        const QString tsFile = dir.filePath(QString(c.file).replace(".qm", ".ts"));
        QFile f(tsFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(ts.toUtf8()) < 0)
            return false;
        // Closing flushes the buffered text to disk before lrelease reads it.
        f.close();
        QProcess lrelease;
        lrelease.start(QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/lrelease",
                       {"-silent", tsFile, "-qm", dir.filePath(c.file)});
        // The wait also fails if lrelease could not be started or takes longer than 30 seconds;
        // the exit code is read after a normal wait.
        if (!lrelease.waitForFinished(30000) || lrelease.exitCode() != 0)
            return false;
        // Leaves just the .qm files in the folder that the translator will look through.
        QFile::remove(tsFile);
    }
    QDir::setSearchPaths("languages", {dir.path()});
    return true;
}

void tst_KTranslator::loadLanguage_data()
{
    QTest::addColumn<QList<Catalogue>>("catalogues");
    QTest::addColumn<QString>("stored"); // null: no setting
    // The expected result of loadLanguage. It tells whether a catalogue was loaded, not whether it
    // was the one asked for: falling back to English is still true.
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("cancel"); // the toolkit's text, from the toolkit catalogue
    const Catalogue en{"quillmesh_en.qm", "english", "English", "X", "en"};
    // The key is capitalised here while a row stores "french", and the Italian rows do the
    // reverse, so keys have to match whatever their case.
    const Catalogue fr{"quillmesh_fr.qm", "French", "Français", "X", "fr"};
    const Catalogue qtFr{"qt_fr.qm", "", "Annuler", "", ""};
    const Catalogue noKey{"quillmesh_de.qm", "-", "Deutsch", "X", "de"};
    const Catalogue noName{"quillmesh_it.qm", "italian", "-", "X", "it"};
    QTest::newRow("stored French") << QList{en, fr, qtFr} << "french" << true << "fr" << "fr_FR" << "Annuler";
    QTest::newRow("without its toolkit catalogue") << QList{en, fr} << "French" << true << "fr" << "fr_FR" << "Cancel";
    QTest::newRow("german falls back to English") << QList{en, fr} << "german" << true << "en" << "en_US" << "Cancel";
    // Without a catalogue to load, the code and the locale must still be the English ones.
    QTest::newRow("no English either") << QList{fr} << "german" << false << "en" << "en_US" << "Cancel";
    QTest::newRow("stored empty is English") << QList{en, fr} << "" << true << "en" << "en_US" << "Cancel";
    QTest::newRow("no catalogue") << QList<Catalogue>{} << "french" << false << "en" << "en_US" << "Cancel";
    // Here "-" is really stored as the language, the same mark that leaves the key out of the
    // German catalogue, and English must win.
    QTest::newRow("a catalogue without key is never loaded") << QList{en, noKey} << "-" << true << "en" << "en_US" << "Cancel";
    QTest::newRow("a catalogue without name still loads") << QList{en, noName} << "Italian" << true << "it" << "it_IT" << "Cancel";
}

void tst_KTranslator::loadLanguage()
{
    QFETCH(QList<Catalogue>, catalogues);
    QFETCH(QString, stored);
    QFETCH(bool, loaded);
    QFETCH(QString, code);
    QFETCH(QString, locale);
    QFETCH(QString, cancel);
    QVERIFY(build(catalogues));
    // Must come before the constructor, which picks the language from this setting.
    App->GetSettings()->setValue("Kernel/Language", stored);
    KTranslator translator(nullptr);
    QCOMPARE(translator.languageCode, code);
    QCOMPARE(QLocale().name(), locale);
    // Asked through the application and not the translator, so it passes for "Annuler" only if the
    // toolkit catalogue was installed too.
    QCOMPARE(QCoreApplication::translate("QDialogButtonBox", "Cancel"), cancel);
    // A second pass through loadLanguage gives the same outcome.
    QCOMPARE(translator.loadLanguage(stored), loaded);
}

void tst_KTranslator::languages_data()
{
    QTest::addColumn<QList<Catalogue>>("catalogues");
    // display text, key, ...; the credit is worded by the loaded (English) catalogue: "by %1"
    QTest::addColumn<QStringList>("expected");
    // Only Hans is credited: "Deutsch" becomes "Deutsch (by Hans)" through the English "by %1".
    // The credit "X", the untranslated word "Translator" and a missing credit all leave the bare
    // name. The key "German" is listed in lower case.
    QTest::newRow("credits") << QList<Catalogue>{{"quillmesh_de.qm", "German", "Deutsch", "Hans", "de"},
                                                  {"quillmesh_en.qm", "english", "English", "X", "en"},
                                                  {"quillmesh_es.qm", "spanish", "Español", "Translator", "es"},
                                                  {"quillmesh_fr.qm", "french", "Français", "-", "fr"}}
                             << QStringList{"Deutsch (by Hans)", "german", "English", "english", "Español",
                                            "spanish", "Français", "french"};
    // The Italian catalogue can still be loaded by its key, as the loadLanguage rows show, but
    // without a name it has nothing to display here.
    QTest::newRow("incomplete catalogues are left out")
        << QList<Catalogue>{{"quillmesh_de.qm", "-", "Deutsch", "X", "de"}, {"quillmesh_it.qm", "italian", "-", "X", "it"}}
        << QStringList{};
}

void tst_KTranslator::languages()
{
    QFETCH(QList<Catalogue>, catalogues);
    QFETCH(QStringList, expected);
    QVERIFY(build(catalogues));
    KTranslator translator(nullptr);
    QStringList listed;
    // Flattens the pairs into display, key, display, key, so one comparison checks the content and
    // the order together.
    for (const auto& [display, key] : translator.languages())
        listed << display << key;
    QCOMPARE(listed, expected);
}

// Source texts are the catalogues' keys and stay as written; the built catalogue of each language
// gives what the user reads.
void tst_KTranslator::catalogueTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("count"); // -1: no plural
    QTest::addColumn<QString>("shown");
    // The count comes last among the parameters so that it can default to -1, although its column
    // stands before the shown text.
    const auto row = [](const char* name, const char* language, const char* context, const char* source,
                        const QString& shown, int count = -1) {
        QTest::newRow(name) << language << context << source << count << shown;
    };
    row("folder title", "english", "WSharedFolderEdit", "Shared folder:%1", "Shared folder: %1");
    row("personal data", "english", "WSharedFolderEdit",
        "Warning about the risks of inadvertent sharing of personnal or sensitive data",
        "Warning about the risks of sharing personal or sensitive data by mistake");
    row("which groups", "english", "WSharedFolderEdit",
        "By default, all groups can access your shared folder.<br>You can specify wich group have access:",
        "By default, all groups can access your shared folder.<br>You can choose which groups have access:");
    row("availability", "english", "Name of the category in the profile", "Disponibility", "Availability");
    // Covers both steps at once: the catalogue's wording is looked up by the unexpanded source,
    // then the placeholder in the result is filled.
    row("their username", "english", "WInviteUserWelcome", "Find a person by it's ${PRODUCTNAME} username",
        "Find a person by their Quillmesh username");
    row("message comes in", "english", "WChatOptions", "Play sound when a new message incomes",
        "Play a sound when a new message comes in");
    row("connection", "english", "KUserAccepted", "Last connexion %1", "Last connection %1");
    row("filter characters", "english", "WFolders", "Filters cannot contains the following caracters: ",
        "Filters cannot contain the following characters: ");
    // The service's markers of invitations sent by e-mail or through Facebook.
    row("sent by e-mail", "english", "KUserInvited", "__LOCALIZED__:INVITEBYEMAIL", "Invitation sent by email");
    row("sent through Facebook", "english", "KUserInvited", "__LOCALIZED__:INVITEBYFACEBOOK",
        "Invitation sent through Facebook");
    row("received by e-mail", "english", "KUserInviteMe", "__LOCALIZED__:INVITEBYEMAIL", "Invitation received by email");
    row("received through Facebook", "english", "KUserInviteMe", "__LOCALIZED__:INVITEBYFACEBOOK",
        "Invitation received through Facebook");
    row("French, sent by e-mail", "french", "KUserInvited", "__LOCALIZED__:INVITEBYEMAIL",
        QStringLiteral("Invitation envoyée par e-mail"));
    row("French, received through Facebook", "french", "KUserInviteMe", "__LOCALIZED__:INVITEBYFACEBOOK",
        QStringLiteral("Invitation reçue via Facebook"));
    // The search form's categories are written in French in the program.
    row("all", "english", "WSearch", "Tous", "All");
    row("movies", "english", "WSearch", "Films", "Movies");
    row("pictures", "english", "WSearch", "Images", "Pictures");
    row("music", "english", "WSearch", "Musique", "Music");
    row("French music", "french", "WSearch", "Musique", "Musique");
    row("optional", "english", "WAnswerInvitations", "Message (Optionnal)", "Message (optional)");
    row("kilobytes", "english", "WDebugDialog", "\nClean up the chat history (%1 ko, %2 files)\n\n",
        "\nClean up the chat history (%1 KB, %2 files)\n\n");
    row("authentication", "english", "WRequestPassword", "Authentification", "Authentication");
    row("nickname", "english", "KCmdRenameObject", "Surname", "Nickname");
    row("community", "english", "WError", "Invalid zarve", "Invalid community");
    row("French kilobytes", "french", "WDebugDialog", "\nClean up the chat history (%1 ko, %2 files)\n\n",
        QStringLiteral("\nNettoyer l'historique des discussions (%1 Ko, %2 fichiers)\n\n"));
    row("French accelerator", "french", "WGeneralOptions", "&Language", "&Langue");
    row("French question", "french", "KAbstractSharedItemModel", "Are you sure you want to delete it ?",
        QStringLiteral("Êtes-vous sûr de vouloir le supprimer\u00a0?"));
    row("French, one user", "french", "KUserSet", "%n user(s)", "1 utilisateur", 1);
    // French uses the singular for 0 as well as for 1, unlike English.
    row("French, no user", "french", "KUserSet", "%n user(s)", "0 utilisateur", 0);
    row("French, users", "french", "KUserSet", "%n user(s)", "3 utilisateurs", 3);
    row("connected users", "english", "QObject", "%n connected user(s)", "2 connected users", 2);
    row("French toolkit button", "french", "QPlatformTheme", "Cancel", "Annuler");
    row("French, expanded", "french", "WNetworkWindow", "About ${PRODUCTNAME}", QStringLiteral("À propos de Quillmesh"));
}

void tst_KTranslator::catalogueTexts()
{
    QFETCH(QString, language);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(int, count);
    QFETCH(QString, shown);
    QVERIFY(testsupport::useLanguage(language));
    // The byte arrays made by toUtf8 live until the end of the whole call, so the pointers stay
    // valid during the lookup. A count of 0 or more picks the plural form and replaces %n.
    QCOMPARE(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData(), nullptr, count),
             shown);
}

void tst_KTranslator::everyMessageTranslated_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<bool>("spaceBeforeSigns");
    QTest::newRow("English") << QFINDTESTDATA("../languages/quillmesh_en.ts") << false;
    QTest::newRow("French") << QFINDTESTDATA("../languages/quillmesh_fr.ts") << true;
}

// Every message of a catalogue source has a finished text (each plural form too) that keeps the
// source's %1 and %n markers: what the program shows is never a text left out or an argument lost.
// In French the space before ":", ";", "?" and "!" is a no-break one (tools/catalogue.py spacing).
void tst_KTranslator::everyMessageTranslated()
{
    QFETCH(QString, catalogue);
    QFETCH(bool, spaceBeforeSigns);
    QFile file(catalogue);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(catalogue));
    QStringList faults;
    // Counted so that a file without any message fails the test instead of passing with no faults.
    int messages = 0;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            // The name of a context comes before its messages, so it is kept to label the faults
            // found below it.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            ++messages;
            const Message message = readMessage(xml);
            // all_of is true for an empty list, which is why a message without texts gets its own
            // check below.
            const bool kept = std::all_of(message.texts.cbegin(), message.texts.cend(), [&](const QString& text) {
                // Each plural form is compared on its own, so a singular that spells out "one" in
                // place of %n counts as a fault.
                return !text.isEmpty() && markers(text) == markers(message.source)
                    && !(spaceBeforeSigns && breaksBeforeSign(text));
            });
            if (!message.finished || message.texts.isEmpty() || !kept)
                faults << context + QStringLiteral(" | ") + message.source;
        }
    }
    // A parse error ends the loop early, so it is checked before the results, which would cover
    // just the first part of the file.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(messages > 0);
    // Faults are gathered and shown together, so one run lists every message that needs work.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// The .moc include below is needed because the class with Q_OBJECT is declared in a .cpp file.
QUILLMESH_TEST_MAIN(tst_KTranslator)
#include "tst_KTranslator.moc"
