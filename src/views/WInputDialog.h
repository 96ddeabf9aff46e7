#pragma once
// A one-line text question on the dialog base: a label above a line edit holding the current
// text selected. OK hands the text on trimmed; the dialog deletes itself when closed.
#include <QPixmap>

#include "views/WDialog.h"

class QLineEdit;

class WInputDialog : public WDialog {
    Q_OBJECT
public:
    WInputDialog(const QPixmap& decoration, const QString& title, const QString& subtitle, const QString& label,
        int maxLength, const QString& text, QWidget* parent);

    QLineEdit* lineEdit() const { return m_edit; }
    // Lets a subclass handle OK itself: OK goes to `member` of this dialog (a SLOT() string)
    // instead of handing the text on. A member the dialog lacks changes nothing.
    void modifyAcceptMember(const char* member);

signals:
    void textValidated(const QString& text);

public slots:
    // Hands the trimmed text on, then accepts the dialog; behind the OK button.
    void emit_textValidated();

private:
    QLineEdit* m_edit;
};
