#pragma once
#include <QDate>
#include <QTranslator>

class KTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit KTranslator(QObject* parent);
    QString languageCode = QStringLiteral("en");

    // When a day was, relative to today.
    static QString agoString(const QDate& date);
    // Where an item lies, from its backslash-separated pretty path: "folder ( way\there )".
    static QString locationString(const QString& path);
};
