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

// Model roles: the same number means the same thing in every model, item and delegate.
// List background (asked at the invalid index): status text with its marker, whether the list
// holds users, the list's title.
constexpr int ITEMROLE_STATUSTEXT = Qt::UserRole + 0;
constexpr int ITEMROLE_HOLDSUSERS = Qt::UserRole + 1;
constexpr int ITEMROLE_ITEM = Qt::UserRole + 2;     // the row's KItem*
constexpr int ITEMROLE_TITLE = Qt::UserRole + 3;
constexpr int ITEMROLE_NAME = Qt::UserRole + 4;     // the row's name text
constexpr int ITEMROLE_LINK = Qt::UserRole + 5;     // the row's address, a QUrl
constexpr int ITEMROLE_SORTKEY = Qt::UserRole + 7;  // the cell's sort value
constexpr int ITEMROLE_FILTER = Qt::UserRole + 8;   // the row's filter text
constexpr int ITEMROLE_PICTURE = Qt::UserRole + 9;  // 81 x 81 thumbnail or avatar (QPixmap)
constexpr int ITEMROLE_PICTUREDATA = Qt::UserRole + 10; // the picture's bytes
constexpr int ITEMROLE_CONTAINER = Qt::UserRole + 11;   // the small icon is a badge over the picture
constexpr int ITEMROLE_TYPE = Qt::UserRole + 12;        // type or description text
constexpr int ITEMROLE_SIZE = Qt::UserRole + 13;        // bytes, 64-bit
constexpr int ITEMROLE_FILECOUNT = Qt::UserRole + 14;
constexpr int ITEMROLE_NEWFILES = Qt::UserRole + 15;
constexpr int ITEMROLE_DISABLED = Qt::UserRole + 16;
constexpr int ITEMROLE_SIZETEXT = Qt::UserRole + 17;
constexpr int ITEMROLE_DATETEXT = Qt::UserRole + 18;
constexpr int ITEMROLE_DIMENSIONS = Qt::UserRole + 19;
constexpr int ITEMROLE_ACCESS = Qt::UserRole + 20;
constexpr int ITEMROLE_QUOTA = Qt::UserRole + 21;
constexpr int ITEMROLE_GROUPS = Qt::UserRole + 22;
constexpr int ITEMROLE_SOURCEFOLDER = Qt::UserRole + 23;
constexpr int ITEMROLE_LOCATION = Qt::UserRole + 24;
// The row's transfer.
constexpr int ITEMROLE_TRAFFICOVERLAY = Qt::UserRole + 25;
constexpr int ITEMROLE_TRAFFICSTATE = Qt::UserRole + 26;
constexpr int ITEMROLE_TRAFFICUSER = Qt::UserRole + 27;
constexpr int ITEMROLE_TRAFFICSPEED = Qt::UserRole + 28;
constexpr int ITEMROLE_TRAFFICREMAINING = Qt::UserRole + 29;
constexpr int ITEMROLE_TRAFFICSIZE = Qt::UserRole + 30;
constexpr int ITEMROLE_TRAFFICPROGRESS = Qt::UserRole + 31; // 0.0 to 1.0
constexpr int ITEMROLE_TRAFFICCOLOR = Qt::UserRole + 32;
constexpr int ITEMROLE_TRAFFICSHUTDOWN = Qt::UserRole + 33;
// Users.
constexpr int USERROLE_STATE = Qt::UserRole + 34;           // connection state text
constexpr int USERROLE_MESSAGE = Qt::UserRole + 36;         // status or invitation message
constexpr int USERROLE_LASTCONNECTION = Qt::UserRole + 37;
constexpr int USERROLE_SUBTITLE = Qt::UserRole + 38;
constexpr int USERROLE_COMMENTS = Qt::UserRole + 39;        // the signed-in user's notes
// The contacts tree.
constexpr int NETWORKROLE_OBJECT = Qt::UserRole + 100;      // KObject*
constexpr int NETWORKROLE_CONNECTED = Qt::UserRole + 101;
constexpr int NETWORKROLE_UPDATING = Qt::UserRole + 102;    // 1 while a service command runs on it
constexpr int NETWORKROLE_STATUSICON = Qt::UserRole + 103;
constexpr int NETWORKROLE_CAPTION = Qt::UserRole + 104;
constexpr int NETWORKROLE_EDITNAME = Qt::UserRole + 105;
constexpr int NETWORKROLE_SUBTITLE = Qt::UserRole + 106;
constexpr int NETWORKROLE_ALERTICON = Qt::UserRole + 107;
constexpr int NETWORKROLE_SORTBYNAME = Qt::UserRole + 108;
constexpr int NETWORKROLE_SORTBYCONNECTION = Qt::UserRole + 109;
constexpr int NETWORKROLE_SORTBYSTATUS = Qt::UserRole + 110;
constexpr int NETWORKROLE_SORTBYCREATION = Qt::UserRole + 111;
constexpr int NETWORKROLE_FILTER = Qt::UserRole + 112;
constexpr int NETWORKROLE_LEVEL = Qt::UserRole + 113;
constexpr int NETWORKROLE_LINKSTATE = Qt::UserRole + 114;
// Shared items.
constexpr int ITEMROLE_SHAREDITEM = Qt::UserRole + 117;     // KSharedItem* (user models: the user)
constexpr int ITEMROLE_ACCESSOVERLAY32 = Qt::UserRole + 118;
constexpr int ITEMROLE_ACCESSOVERLAY16 = Qt::UserRole + 119;
constexpr int ITEMROLE_CANCUSTOMIZE = Qt::UserRole + 120;
constexpr int ITEMROLE_CANRATE = Qt::UserRole + 121;
constexpr int ITEMROLE_CANSETPICTURE = Qt::UserRole + 122;
constexpr int ITEMROLE_TAGS = Qt::UserRole + 123;
constexpr int ITEMROLE_CUSTOMTEXT = Qt::UserRole + 124;
constexpr int ITEMROLE_RATING = Qt::UserRole + 125;

class KItem : public QObject {
    Q_OBJECT
public:
    KItem(int id, QObject* parent);
    ~KItem() override;

    int id() const { return _id; }
    // Only for items whose ids are their own to give: transfers renumbered by their scheduler, and
    // a placeholder that learns its id from the record that names it.
    void setId(int id) { _id = id; }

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
    // The thumbnail the item holds now, without making one.
    KThumbnail* heldThumbnail() const { return _thumbnail; }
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
