#pragma once
// Base of everything shown in a list, a tree or a page: an id, a name (the object name), an icon,
// a path, data by model role, the actions it offers and an optional shared thumbnail.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>

class KThumbnail;
class QWidget;

// Model role giving the location of an item as text.
constexpr int ITEMROLE_LOCATION = Qt::UserRole + 24;

class KItem : public QObject {
    Q_OBJECT
public:
    KItem(int id, QObject* parent);
    ~KItem() override;

    int id() const { return _id; }

    virtual QString name() const;
    virtual QIcon icon() const = 0;
    virtual QString path() const = 0;
    virtual QString prettyPath() const = 0;
    virtual QVariant data(int role) const;
    virtual QList<int> actions() const;
    virtual bool doAction(int id, QWidget* parent);
    virtual QString mimeType() const;
    virtual KThumbnail* createThumbnail();
    virtual QString thumbnailPath() const;

    KThumbnail* thumbnail();
    QPixmap thumbnailPixmap();

    static void addAction(QList<int>& list, int id);

signals:
    void actionsChanged(KItem* item);

public slots:
    virtual void emit_modified() = 0;
    void clearThumbnail();

protected:
    bool hasThumbnail = false;

private:
    void releaseThumbnail();

    int _id;
    KThumbnail* _thumbnail = nullptr;
};
