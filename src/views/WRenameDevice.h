#pragma once
// The public name of this computer, the one contacts see for this device. The dialog only checks
// the name and hands it back; its opener stores it.
#include "views/WDialog.h"

class QLineEdit;

class WRenameDevice : public WDialog {
    Q_OBJECT
public:
    WRenameDevice(const QString& name, QWidget* parent);

signals:
    void namechanged(const QString& name);

public slots:
    void onButtonsAccepted();
    void onNameInvalid();

private:
    static QString invalidNameText();
    QLineEdit* m_name = nullptr;
};
