#include "KNetwork.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

#include "KMain.h"
#include "utils/log.h"
#include "views/WOpenNetwork.h"

int KNetwork::s_state = NETWORK_CLOSED;

namespace {

QString bold(const QString& text)
{
    // The text comes from a link: it is shown as text, never read as markup.
    return QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>");
}

bool isHashtag(const QString& tag)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z\\x{00C0}-\\x{017F}_'-]+$"));
    return pattern.match(tag).hasMatch();
}

void raiseTopLevelWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            w->activateWindow();
            w->raise();
        }
    }
}
} // namespace

KNetwork::KNetwork() = default;
KNetwork::~KNetwork() = default;

int KNetwork::state()
{
    return s_state;
}

bool KNetwork::isOpened() const
{
    return s_state == NETWORK_OPENED;
}

QString KNetwork::sid() const
{
    return m_sid;
}

void KNetwork::setState(ENetworkState state, EServerCommandError error)
{
    qCDebug(utils::log::connection) << "session state" << state << "status" << error;
    s_state = state;
    if (state == NETWORK_CLOSED)
        App->resetBranding();
    emit_stateChanged();
}

void KNetwork::emit_stateChanged()
{
    emit stateChanged();
}

bool KNetwork::hasUserToInviteAtConnect() const
{
    return !m_userToInvite.isEmpty();
}

void KNetwork::open(QString const& userName, QString const&)
{
    qCDebug(utils::log::connection).noquote() << "sign-in asked for" << userName;
}

void KNetwork::inviteUserAtConnect(QString const& link)
{
    QString target = link;
    QString message;
    const qsizetype colons = link.count(u':');
    if (colons == 2) {
        const qsizetype last = link.lastIndexOf(u':');
        message = QUrl::fromPercentEncoding(link.mid(last + 1).toUtf8()).section(u'/', 0, 0);
        target = link.left(last);
    } else if (colons != 1) {
        return;
    }
    const QUrl url(target, QUrl::TolerantMode);
    const QString userName = url.host(QUrl::FullyDecoded);
    QString path = QUrl::fromPercentEncoding(url.path(QUrl::FullyDecoded).toUtf8());
    const QFileInfo file(path);
    if (file.fileName().isEmpty() || file.path().isEmpty())
        path.clear();
    if (userName.isEmpty())
        return;
    raiseTopLevelWindows();

    const QString tag = path.isEmpty() ? url.fragment(QUrl::FullyDecoded) : path.mid(1);
    if (userName == QLatin1String("hashtag") && isHashtag(tag)) {
        m_userToInvite = u'#' + tag;
    } else {
        QString question;
        if (!path.isEmpty())
            question = tr("Do you want to download %1 from %2 ?").arg(bold(file.fileName()), bold(userName));
        else if (!message.isEmpty())
            question = tr("Do you want to invite %1 with this message:<br>%2 ?").arg(bold(userName), bold(message));
        else
            question = tr("Do you want to invite %1 ?").arg(bold(userName));
        if (QMessageBox::question(nullptr, tr("${FULLPRODUCTNAME}"), question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Yes)
            != QMessageBox::Yes)
            return;
        m_userToInvite = userName;
        m_inviteMessage = message;
        if (!path.isEmpty())
            m_downloadLink = QStringLiteral("\\\\") + userName + QString(path).replace(u'/', u'\\');
    }
    // While opened the request is carried out at once; that needs the user list of the session.
    if (!isOpened())
        WOpenNetwork::openNetwork(true, true, nullptr);
}
