#pragma once
// "PutAvatar": uploads a new picture for a service object, from a file or from bytes, with an
// 81 x 81 thumbnail drawn here; on success the object takes the avatar version the service
// gives back. The picture work runs on the command's thread; the owner keeps and reuses it.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>

#include "KServerCommand.h"

class KObject;

class KCmdPutAvatar : public KServerCommand {
    Q_OBJECT
public:
    static constexpr int THUMBNAIL_SIZE = 81;
    static constexpr qsizetype MAX_BYTES = 81920;

    KCmdPutAvatar();
    ~KCmdPutAvatar() override;

    void startCmd(KObject* object, const QString& fileName);
    void startCmd(KObject* object, const QByteArray& bytes);

    // The picture scaled so that its smaller side is the thumbnail size.
    static QImage scaledToThumbnail(const QImage& image);
    // That picture cropped to the centred thumbnail square on the given background.
    static QImage thumbnail(const QImage& image, const QColor& background);

public slots:
    void changeDone();

protected:
    void run() override;

private:
    void send(KObject* object);
    // What is uploaded and how; false when there is nothing to send.
    bool prepare();

    QPointer<KObject> _object;
    QString _fileName;
    QByteArray _imageData;
    // Taken when the command starts, so the worker never reads the live palette.
    QColor _background;
};
