#pragma once
// One request to the service. The caller fills it with named parameters on the main thread and
// starts it; the HTTPS exchange runs on the command's own thread, the status of the answer is
// decoded there, and the command reports back on the main thread (aboutToBeDone(), done()).
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QThread>
#include <atomic>

#include "EServerCommandError.h"

class KServerCommand : public QThread {
    Q_OBJECT
public:
    explicit KServerCommand(bool background = false);
    ~KServerCommand() override;

    void addParameter(const QString& name, const QString& value);
    void addParameterBase64(const QString& name, const QByteArray& value);
    void addParameters(const QString& name, const QList<QString>& values);
    void addParameters(const QString& name, const QMap<QString, QString>& values);
    QString parameter(const QString& name) const;

    virtual void clear();
    virtual void start(const QString& name);
    bool callServer();
    void abort(bool processEvents);

    bool isBackground() const { return _background; }
    // How long the command, once started, waits before it takes its place among the running
    // commands; it holds no thread meanwhile, and an abort ends the wait.
    qint64 startDelayMs() const { return _startDelayMs; }
    // From start() until the command has reported or been aborted. Main thread.
    bool running() const { return _running; }
    QString name() const { return _name; }
    EServerCommandError error() const { return _error.load(); }
    // The answer of the last run; readable after done() until the next clear().
    const QDomDocument& document() const { return _document; }
    QDomElement searchElementInXml(const QString& tagName) const;

    virtual void updateObjectFromXml(const QDomElement& element, bool attributeLayout);

    // Stops and deletes a command that its owner lets go of (the owner's destructor), so that the
    // report of an aborted run never reaches the half-destroyed owner.
    static void release(KServerCommand* command, QObject* owner);

    static QString errorName(EServerCommandError error);
    // Whether an answer gives its values as attributes of the root (format 2) rather than as
    // child elements.
    static bool isAttributeLayout(const QDomElement& root);
    // Reads a raw answer: the decoded status, with the parsed document left in `document`.
    static EServerCommandError decodeAnswer(const QByteArray& answer, QDomDocument& document);
    // The form body of the given pairs, and the copy of it that may be logged.
    static QByteArray encodeBody(const QList<QPair<QString, QString>>& texts,
        const QList<QPair<QString, QByteArray>>& base64s, QByteArray* loggable = nullptr);

signals:
    void aboutToBeDone();
    void done();

public slots:
    void updateObjectsFromXml();
    void threadFinished();

protected:
    void run() override;
    void setReferer(const QByteArray& referer) { _referer = referer; }
    // Set before start(): how long the command waits, from then on, before each run.
    void setStartDelay(qint64 delayMs) { _startDelayMs = delayMs; }
    // For subclasses that answer a run without an exchange (a cache hit): the status, unless an
    // abort came first. Worker thread.
    void setResult(EServerCommandError status);
    // The answer document, taken out of the command. Worker thread, after callServer().
    QDomDocument takeDocument();

private:
    const bool _background;
    QString _name;
    QList<QPair<QString, QString>> _textParameters;
    QList<QPair<QString, QByteArray>> _base64Parameters;
    QByteArray _referer;
    QDomDocument _document;
    // Written by the worker (decoded status) and by abort() on the main thread (ABORTED).
    std::atomic<EServerCommandError> _error {SERVERERROR_INITIALIZED};
    bool _running = false;
    qint64 _startDelayMs = 0;
};
