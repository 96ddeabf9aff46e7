#pragma once
#include <QTranslator>

class KTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit KTranslator(QObject* parent);
    QString languageCode = QStringLiteral("en");
};
