#pragma once
#include <QObject>

class KServerCommandList : public QObject {
    Q_OBJECT
public:
    explicit KServerCommandList(QObject* parent = nullptr);
};
