#pragma once
// The validator of the in-place rename editor of a contact's surname or a group's name: the
// characters first, then the object's own name rule.
#include <QPointer>

#include "KValidator.h"

class KObject;

class KObjectValidator : public KValidator {
    Q_OBJECT
public:
    KObjectValidator(KObject* object, QObject* parent);

    State validate(QString& input, int& pos) const override;
    QString errorString(State state) const override;

private:
    // Empty when the object accepts the name, else why not.
    QString nameRefusal(const QString& name) const;

    QPointer<KObject> _object;
};
