#pragma once
// The session's thumbnail store: one thumbnail object per key, so that items showing the same
// picture share it.
#include <QMap>
#include <QObject>
#include <QString>

class KThumbnail;

class KThumbnails : public QObject {
    Q_OBJECT
public:
    explicit KThumbnails(QObject* parent = nullptr);
    ~KThumbnails() override;

    KThumbnail* thumbnail(const QString& key) const { return _thumbnails.value(key); }

private:
    friend class KThumbnail;
    void insert(KThumbnail* thumbnail);
    void remove(KThumbnail* thumbnail);

    QMap<QString, KThumbnail*> _thumbnails;
};
