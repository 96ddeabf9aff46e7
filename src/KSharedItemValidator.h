#pragma once
// The rename editor's validator of shared files and folders: names without the characters that
// a path or a file system gives a meaning to and, for my own shared folders, the folder-name
// rule of the sharing subsystem.
#include <QPointer>

#include "KValidator.h"

class KSharedItem;

class KSharedItemValidator : public KValidator {
    Q_OBJECT
public:
    // The parent is the rename line edit: the error text judges its current content.
    KSharedItemValidator(KSharedItem* item, QObject* parent);

    State validate(QString& input, int& pos) const override;
    QString errorString(State state) const override;

private:
    QPointer<KSharedItem> _item;
};
