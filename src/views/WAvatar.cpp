/*
 * Shows the picture of one KObject and uploads a replacement when the object allows editing.
 * setPath() or the object constructor picks the object to follow, whose avatarDataChanged signal
 * then drives updateMovie(). A file announced by fileDropped reaches putNewAvatar(), which
 * disables the widget and starts the one upload command it owns. That command's done signal runs
 * on_mCmdPutAvatar_done(), which enables the widget again.
 */
#include "views/WAvatar.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "KCmdPutAvatar.h"
#include "KNetwork.h"
#include "KObject.h"
#include "views/WError.h"

WAvatar::WAvatar(QWidget* parent)
    : WLabelMovie(THUMBNAILBORDER_AVATAR, parent)
{
    setFixedSize(SIZE, SIZE);
    mCmdPutAvatar = new KCmdPutAvatar;
    mCmdPutAvatar->setParent(this);
    connect(this, &WLabelMovie::fileDropped, this, &WAvatar::putNewAvatar);
    connect(this, &WLabelMovie::clicked, this, &WLabelMovie::browse);
    connect(mCmdPutAvatar, &KServerCommand::done, this, &WAvatar::on_mCmdPutAvatar_done);
}

WAvatar::WAvatar(const QString& path, QWidget* parent)
    : WAvatar(parent)
{
    setPath(path);
}

WAvatar::WAvatar(KObject* object, QWidget* parent)
    : WAvatar(parent)
{
    m_object = object;
    updateMovie();
    if (object)
        connect(object, &KObject::avatarDataChanged, this, &WAvatar::updateMovie);
}

WAvatar::~WAvatar()
{
    KServerCommand::release(mCmdPutAvatar, this);
}

void WAvatar::setPath(const QString& path)
{
    KObject* object = path.isEmpty() ? nullptr : KNetwork::objectFromPath(path);
    if (object == m_object)
        return;
    // The old object is disconnected before m_object changes; otherwise its later changes would
    // still call updateMovie() here.
    if (m_object) {
        disconnect(m_object, &KObject::avatarDataChanged, this, &WAvatar::updateMovie);
        if (m_object->isAvatarEditable()) {
            setToolTip(QString());
            setReadOnly(true);
            update();
        }
    }
    m_object = object;
    if (!object)
        return;
    connect(object, &KObject::avatarDataChanged, this, &WAvatar::updateMovie);
    if (object->isAvatarEditable()) {
        setToolTip(tr("Drop a picture"));
        setReadOnly(false);
        update();
    }
    updateMovie();
    abortTransition();
    update();
}

void WAvatar::updateMovie()
{
    if (!m_object) {
        setMovie(QByteArray(), QByteArray());
        return;
    }
    bool loading = false;
    const QByteArray data = m_object->avatarData(&loading);
    // While the data is loading the present picture stays; avatarDataChanged is connected to this
    // slot, so a later change runs it again.
    if (!loading)
        setMovie(data, QByteArray());
}

void WAvatar::putNewAvatar(const QString& fileName)
{
    if (!m_object || mCmdPutAvatar->running())
        return;
    setMovie(QStringLiteral(":/icons/updating_16x16.gif"));
    setEnabled(false);
    mCmdPutAvatar->startCmd(m_object, fileName);
}

void WAvatar::on_mCmdPutAvatar_done()
{
    setEnabled(true);
    // After a success the busy movie stays until avatarDataChanged brings in a picture; after an
    // error updateMovie() has to put the object's avatar back.
    if (mCmdPutAvatar->error() == SERVERERROR_OK)
        return;
    new WError(QString(), tr("Cannot update the avatar"), this, this, false);
    updateMovie();
}

void WAvatar::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_object || !m_object->isAvatarEditable())
        return;
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Modify my avatar"), this, &WLabelMovie::browse);
    menu->popup(event->globalPos());
    event->accept();
}
