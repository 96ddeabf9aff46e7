#pragma once
// A label styled as a framed notice; its owner sets the text.
#include <QLabel>

class WWarning : public QLabel {
    Q_OBJECT
public:
    explicit WWarning(QWidget* parent);
};
