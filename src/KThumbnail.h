#pragma once
// One thumbnail picture, shared by every item that shows it. It is registered in the session's
// thumbnail store under its key for as long as it lives.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include "KStyle.h"

class KThumbnails;

class KThumbnail : public QObject {
    Q_OBJECT
public:
    // A contact's thumbnail is asked for (2) and may turn out unavailable (3).
    enum { STATE_READY = 0, STATE_EMPTY = 1, STATE_REQUESTED = 2, STATE_UNAVAILABLE = 3 };

    KThumbnail(KThumbnails* store, const QString& key, ETHUMBNAILBORDER border);
    ~KThumbnail() override;

    QString key() const { return _key; }
    int state() const { return _state; }
    QImage image() const { return _image; }
    ETHUMBNAILBORDER border() const { return _border; }

    // A new picture makes the thumbnail ready; a null one empties it.
    void setImage(const QImage& image);
    // Announces a change of state only.
    void setState(int state);

signals:
    void stateChanged();
    void aboutToBeDeleted(KThumbnail* thumbnail);

private:
    QPointer<KThumbnails> _store;
    QString _key;
    int _state = STATE_EMPTY;
    QImage _image;
    ETHUMBNAILBORDER _border;
};
