#pragma once
// Starts the threads of the service commands. Every command starts the moment it is added, so
// any number run at once; at shutdown the list aborts and waits for those still running.
#include <QList>
#include <QObject>

class KServerCommand;

class KServerCommandList : public QObject {
    Q_OBJECT
public:
    explicit KServerCommandList(QObject* parent = nullptr);
    ~KServerCommandList() override;

    void addCommand(KServerCommand* command);
    void removeCommand(KServerCommand* command);

public slots:
    void startNextCommand();

private slots:
    void commandDone();

private:
    QList<KServerCommand*> _normal;
    QList<KServerCommand*> _background;
    // Started and not yet reported; not owned.
    QList<KServerCommand*> _running;
};
