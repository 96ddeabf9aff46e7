#pragma once
// The "Add link" dialog of the rich text input: an address and the text that shows it.
#include "views/WDialog.h"

class QLineEdit;

class WLinkEdit : public WDialog {
    Q_OBJECT
public:
    static constexpr int MAX_LENGTH = 300;

    WLinkEdit(const QString& text, QWidget* parent);
    // Creates the dialog and shows it without waiting.
    static WLinkEdit* createLink(const QString& text, QWidget* parent);
    // Only links that peers will show may be written: the web, mail and contacts' folders.
    static bool isAllowedAddress(const QString& address);

signals:
    void linkAccepted(const QString& address, const QString& text);

public slots:
    void acceptLink();
    void updateAccept();

private:
    QLineEdit* _text;
    QLineEdit* _address;
};
