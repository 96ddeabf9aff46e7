#pragma once
// Starts the threads of the service commands. A foreground command starts the moment it is
// added, so any number run at once; background commands (avatar fetches, which a long contact
// list asks for by the hundred) run at most MAX_BACKGROUND at a time and wait their turn in
// order. A command that must wait before it runs (an avatar fetch backing off from failures)
// waits here, holding neither a thread nor a place, and joins its queue when its wait is over.
// At shutdown the list aborts and waits for those still running.
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QTimer>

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
    void queueDelayed();

private:
    struct Delayed {
        QDeadlineTimer until;
        KServerCommand* command;
    };

    QList<KServerCommand*>& queueOf(const KServerCommand* command);
    void enqueue(KServerCommand* command);
    void startCommand(KServerCommand* command);
    // Takes one run of a command that has reported off the running list.
    void forget(KServerCommand* command);
    void armDelayTimer();

    QList<KServerCommand*> _normal;
    QList<KServerCommand*> _background;
    // Started, waiting out their delay before they queue; soonest first. Not owned.
    QList<Delayed> _delayed;
    QTimer _delayTimer;
    // Started and not yet reported, once for each run; not owned.
    QList<KServerCommand*> _running;
    int _runningBackground = 0;
};
