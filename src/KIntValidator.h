#pragma once
// The integer validator of the program's number fields: beeps and tells when a keystroke is
// refused.
#include <QIntValidator>

class KIntValidator : public QIntValidator {
    Q_OBJECT
public:
    explicit KIntValidator(QObject* parent);
    KIntValidator(int bottom, int top, QObject* parent);

    State validate(QString& input, int& pos) const override;

signals:
    void invalid() const;
};
