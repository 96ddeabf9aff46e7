#pragma once
// The avatar of one user or group, 81 x 81. When the avatar may be edited (only the signed-in
// user's), a picture dropped on it, chosen by a click or through its menu is uploaded at once.
#include <QPointer>

#include "views/WLabelMovie.h"

class KCmdPutAvatar;
class KObject;

class WAvatar : public WLabelMovie {
    Q_OBJECT
public:
    static constexpr int SIZE = 81;

    WAvatar(const QString& path, QWidget* parent);
    // Follows the object's avatar; the widget stays read-only.
    WAvatar(KObject* object, QWidget* parent);
    ~WAvatar() override;

    void setPath(const QString& path);
    KObject* object() const { return m_object; }

public slots:
    void updateMovie();
    void putNewAvatar(const QString& fileName);
    void on_mCmdPutAvatar_done();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    explicit WAvatar(QWidget* parent);

    QPointer<KObject> m_object;
    KCmdPutAvatar* mCmdPutAvatar = nullptr;
};
