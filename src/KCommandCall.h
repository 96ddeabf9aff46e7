#pragma once
// The network half of one service command: one HTTPS POST of the command's form to the
// command host, waited for on the command's worker thread, and the raw answer handed back.
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>
#include <atomic>

class QEventLoop;
class QNetworkAccessManager;
class QTimer;

class KCommandCall : public QObject {
    Q_OBJECT
public:
    explicit KCommandCall(QObject* parent = nullptr);
    ~KCommandCall() override;

    // Sends the form and blocks the calling (worker) thread until the exchange ends; the answer
    // is empty when it failed, timed out or the thread was asked to quit.
    QByteArray call(const QString& name, const QByteArray& body, const QByteArray& referer);
    void callNextIp();
    void deleteReply();

    // Longest time an exchange may go without any progress before it is given up.
    static int transferTimeout();
    static void setTransferTimeout(int milliseconds);

private slots:
    void replyFinished();
    void replyError(QNetworkReply::NetworkError code);
    void replyTimeout();
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    void endLoop();

    QString _name;
    QByteArray _body;
    QByteArray _referer;
    QByteArray _answer;
    QNetworkAccessManager* _manager = nullptr;
    QNetworkReply* _netReply = nullptr;
    QEventLoop* _loop = nullptr;
    QTimer* _timeout = nullptr;

    static std::atomic<int> s_transferTimeout;
};
