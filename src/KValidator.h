#pragma once
// A regular-expression validator that tells when an entry was refused, and gives the text an
// editor shows for its current content.
#include <QRegularExpressionValidator>

class KValidator : public QRegularExpressionValidator {
    Q_OBJECT
public:
    KValidator(const QRegularExpression& re, QObject* parent);

    State validate(QString& input, int& pos) const override;
    virtual QString errorString(State state) const;

signals:
    void invalid() const;
};
