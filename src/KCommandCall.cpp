/*
 * Turns Qt's asynchronous network into a blocking call. call() posts the form and runs a local
 * event loop; the slots for the end, an error or silence drop the reply and quit that loop.
 * _netReply is the exchange in progress, and signals of any other reply are ignored. Only
 * replyFinished() fills _answer, so the other endings return it empty. The timer and the manager
 * need the object to live on the calling thread.
 */
#include "KCommandCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include "config.h"
#include "net/ServiceEndpoint.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/logmask.h"

// Atomic because worker threads read it while another thread may set it.
std::atomic<int> KCommandCall::s_transferTimeout {30000};

KCommandCall::KCommandCall(QObject* parent)
    : QObject(parent)
    , _manager(new QNetworkAccessManager(this))
    , _timeout(new QTimer(this))
{
    // DefaultProxy follows the proxy set for the whole application.
    _manager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    connect(_manager, &QNetworkAccessManager::sslErrors, this, &KCommandCall::onSslErrors);
    _timeout->setSingleShot(true);
    connect(_timeout, &QTimer::timeout, this, &KCommandCall::replyTimeout);
}

KCommandCall::~KCommandCall()
{
    ASSERT_LOG(_netReply == nullptr);
    // Deleting a child takes it off its parent's list, so QObject does not delete it again.
    delete _manager;
}

int KCommandCall::transferTimeout()
{
    return s_transferTimeout.load();
}

void KCommandCall::setTransferTimeout(int milliseconds)
{
    s_transferTimeout.store(milliseconds);
}

QByteArray KCommandCall::call(const QString& name, const QByteArray& body, const QByteArray& referer)
{
    _name = name;
    _body = body;
    _referer = referer;
    // Otherwise a failed exchange would return the answer of the one before.
    _answer.clear();
    callNextIp();
    QEventLoop loop;
    _loop = &loop;
    loop.exec();
    // The loop lives on the stack, so the pointer must not outlast it.
    _loop = nullptr;
    _timeout->stop();
    // A loop ended by the thread's quit leaves the reply pending; it is dropped here. After the
    // other endings this does nothing.
    deleteReply();
    return _answer;
}

void KCommandCall::callNextIp()
{
    // The command name gives the script: "PutAvatar" posts to /commands/cmd_putavatar.php.
    const QUrl url(QStringLiteral("https://%1/commands/cmd_%2.php").arg(net::commandHost(), _name.toLower()),
        QUrl::TolerantMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, _body.size());
    request.setRawHeader("User-Agent",
        QStringLiteral("%1 %2 (%3 %4)")
            .arg(QCoreApplication::applicationName(), config::VERSION, QSysInfo::productType(),
                QSysInfo::productVersion())
            .toUtf8());
    request.setRawHeader("Host", url.host(QUrl::FullyEncoded).toUtf8());
    // Tests for null, not empty: an empty referer that is not null is still sent.
    if (!_referer.isNull())
        request.setRawHeader("Referer", _referer);
    // Just the language is sent: "en_US" gives "en".
    request.setRawHeader("Accept-Language", QLocale::system().name().section(QLatin1Char('_'), 0, 0).toUtf8());
    request.setSslConfiguration(net::serviceSslConfiguration());

    qCDebug(utils::log::command).nospace()
        << "https(" << (QSslSocket::supportsSsl() ? "true" : "false") << ") " << url.toString();

    _netReply = _manager->post(request, _body);
    connect(_netReply, &QNetworkReply::finished, this, &KCommandCall::replyFinished);
    connect(_netReply, &QNetworkReply::errorOccurred, this, &KCommandCall::replyError);
    // The time-out measures silence, not the length of the exchange: any progress restarts it.
    connect(_netReply, &QNetworkReply::uploadProgress, _timeout, qOverload<>(&QTimer::start));
    // start() without an argument reuses the interval set just below, so a new limit takes effect
    // with the next exchange.
    connect(_netReply, &QNetworkReply::downloadProgress, _timeout, qOverload<>(&QTimer::start));
    _timeout->start(transferTimeout());
}

void KCommandCall::deleteReply()
{
    if (_netReply == nullptr)
        return;
    // The reply lives on until the event loop deletes it; still connected, it could restart the
    // timer or end a later call.
    _netReply->disconnect(this);
    _netReply->disconnect(_timeout);
    _netReply->deleteLater();
    _netReply = nullptr;
}

void KCommandCall::replyFinished()
{
    if (sender() != _netReply)
        return;
    _answer = _netReply->readAll();
    if (_name != QLatin1String("GetAvatar"))
        qCDebug(utils::log::command).noquote() << utils::maskSecretsInXml(_answer);
    deleteReply();
    endLoop();
}

void KCommandCall::replyError(QNetworkReply::NetworkError)
{
    if (sender() != _netReply)
        return;
    // An HTTP error status still comes with the server's answer, which finished() reads:
    // the status code itself is not examined.
    if (_netReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return;
    qWarning("KCommandCall::replyError(): %s", qPrintable(_netReply->errorString()));
    // Disconnects the reply as well, so the finished() that follows an error is not handled a
    // second time.
    deleteReply();
    endLoop();
}

void KCommandCall::replyTimeout()
{
    if (_netReply == nullptr)
        return;
    qWarning("KCommandCall::replyTimeout()");
    deleteReply();
    endLoop();
}

void KCommandCall::onSslErrors(QNetworkReply*, const QList<QSslError>& errors)
{
    QStringList texts;
    for (const QSslError& error : errors)
        texts << error.errorString();
    // The errors are logged and nothing more: this slot does not tell the reply to ignore them.
    qInfo().noquote() << texts.join(QLatin1Char('\n'));
}

void KCommandCall::endLoop()
{
    _timeout->stop();
    // There is no loop to quit outside call().
    if (_loop != nullptr)
        _loop->quit();
}
