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

    // For a Return or Enter key press in a line edit with one of these validators: why its whole
    // entry cannot be committed (empty when it can). Empty for every other event and editor.
    static QString refusalOnEnter(const QObject* editor, const QEvent* event);

signals:
    void invalid() const;
};
