#pragma once
// The one interface translator: picks the language once at start-up, loads the program's and the
// toolkit's catalogues for it, sets the default locale, and answers every translation of the
// application with the product placeholders expanded. The static text helpers live here too.
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTranslator>

class QDir;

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
    // Link to a page of the product web site.
    static QString url(const QString& key);
    // When a day was, relative to today.
    static QString agoString(const QDate& date);
    // Where an item lies, from its backslash-separated pretty path: "folder ( way\there )".
    static QString locationString(const QString& path);

    QString languageCode;

private:
    static QDir languagesFolder();
    static QStringList catalogueFiles(const QDir& folder);

    QTranslator* qtTranslator = nullptr;
};
