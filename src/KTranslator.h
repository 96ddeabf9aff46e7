#pragma once
// The one interface translator: picks the language once at start-up, loads the program's and the
// toolkit's catalogues for it, sets the default locale, and answers every translation of the
// application with the product placeholders expanded. The static text helpers live here too.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <optional>

class QDir;
enum EUserType : int; // the kind of a user, defined with the user classes

class KTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit KTranslator(QObject* parent);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool loadLanguage(const QString& language);
    // (display text, lower-case language key) of every usable catalogue.
    QList<QPair<QString, QString>> languages() const;
    QString language() const;
    QString languageString() const;
    QString languageInSettings() const;
    void setLanguageInSettings(const QString& language);

    // Expands ${PRODUCTNAME}, ${FULLPRODUCTNAME}, ${PRODUCTDOMAIN} and ${LINKWEBSITE:key};
    // any other ${...} is left for the code that owns it.
    static QString expandPlaceholders(QString text);

    QString languageCode;

    // ---- Text helpers and web links ---------------------------------------------------------
    // Static, stateless: words translated in the context "KTranslator", numbers and dates written
    // with the process default locale.
public:
    // Who is signed in, for the pairs that only a session adds to a web link.
    struct WebSession {
        QString userName;
        QString community;
        QString sid;
    };

    static QString agoString(const QDate& date);
    static QString agoString(const QDateTime& dateTime);
    static QString agoDaysString(const QDate& date);
    static QString dateString(const QDateTime& dateTime);
    static QString dateToString(const QDate& date);
    static QString ageString(const QDate& birthDate);
    static QString userSinceString(const QDate& start);
    static QString userStatusString(EUserType type, const QDate& since);
    static QString userTypeString(EUserType type);
    static QString invitationsLeftString(int count);
    static QString fileSizeString(qint64 bytes);
    static QString fileWeightString(int count, qint64 bytes);
    static QString trafficSizeString(qint64 done, qint64 total);
    static QString trafficSpeedString(double kilobytesPerSecond);
    static QString trafficRemainingTimeString(int seconds);
    static QString locationString(const QString& path);
    static QString removeAccents(const QString& text);
    static QString nameFromCountryCode(const QString& code);
    static QString codeFromCountryName(const QString& name);
    static QStringList countryNames();
    static QPixmap pixmapFromCountryCode(const QString& code);
    // Link to a page of the product web site for the current session (signed in or not).
    static QString url(const QString& key);
    // The same link for the given session, none while signed out. Logged without the session id.
    static QString url(const QString& key, const std::optional<WebSession>& session);
    // ---- end of the text helpers ------------------------------------------------------------

private:
    static QDir languagesFolder();
    static QStringList catalogueFiles(const QDir& folder);

    QTranslator* qtTranslator = nullptr;
};
