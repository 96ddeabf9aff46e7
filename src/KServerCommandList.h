#pragma once
// Starts the threads of the service commands. A foreground command starts the moment it is
// added, so any number run at once; background commands (avatar fetches, which a long contact
// list asks for by the hundred) run at most MAX_BACKGROUND at a time and wait their turn in
// order. At shutdown the list aborts and waits for those still running.
#include <QList>
#include <QObject>

class KServerCommand;

class KServerCommandList : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_BACKGROUND = 8;

    explicit KServerCommandList(QObject* parent = nullptr);
    ~KServerCommandList() override;

    void addCommand(KServerCommand* command);
    void removeCommand(KServerCommand* command);
    int runningBackground() const { return _runningBackground; }
    // Aborts every command, waiting or running, and waits for each thread to end: when it
    // returns, no command thread runs, and every command has reported. Commands that their reports
    // start meanwhile are aborted too.
    void abortAll();

public slots:
    void startNextCommand();

private slots:
    void commandDone();

private:
    void startCommand(KServerCommand* command);
    // Takes a command that has reported off the running list.
    void forget(KServerCommand* command);

    QList<KServerCommand*> _normal;
    QList<KServerCommand*> _background;
    // Started and not yet reported; not owned.
    QList<KServerCommand*> _running;
    int _runningBackground = 0;
};
