#pragma once
// The flat list behind the folder page: the children of one node of the share tree, followed
// live. A user share lists its devices (four columns); a device, shared folder or directory lists
// its folders and files (eight columns). A contact's node is listed from the cache at once and
// asked for again; a protected folder asks its page for a password.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include "KAbstractSharedItemModel.h"

class KSharedItem;
class KUserConnection;
class KUserShare;
Q_MOC_INCLUDE("KSharedItem.h")

class KSharedItemModel : public KAbstractSharedItemModel {
    Q_OBJECT
public:

    static constexpr int DEVICE_COLUMNS = 4;
    static constexpr int FOLDER_COLUMNS = 8;

    explicit KSharedItemModel(QObject* parent);
    ~KSharedItemModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    KSharedItem* sharedItemFromIndex(const QModelIndex& index) const override;
    // The shown node's own actions: parent folder; on my device, sharing a new folder; in a
    // contact's folder open to writing, creating a directory and uploading.
    QList<QAction*> actions() const override;
    bool doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view) override;
    // One local folder dropped on the list of my own devices asks for the shared-folder editor on
    // it; other drops go to the base.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The node whose children are listed; null while nothing is shown.
    KSharedItem* node() const;

signals:
    // The shared-folder editor is asked for in its creation form.
    void shareNewFolderRequested();
    // The editor is asked for in its creation form on a dropped folder.
    void createSharedFolderRequested(const QString& path);

public slots:
    void setPath(const QString& path, const QVariant& data = QVariant()) override;
    void cdRoot();
    void setPassword(const QString& path, const QString& password, int trycount);
    void insertAllSharedItems();
    void testNameToSelect();
    void updateFather();
    void insertSharedItem(KSharedItem* item);
    void updateSharedItem(KSharedItem* item);
    void removeSharedItem(KSharedItem* item);
    void removeSharedItems(const QList<KSharedItem*>& items);
    void emit_passwordRequested(int trycount);
    // A contact's computer told that one of its folders changed: the shown node, when it is that
    // folder or lies in it (or is the folder's computer), is listed again.
    void rootChildNeedRequest(KSharedItem* item);

private:
    static bool isShowingConnections(const KSharedItem* node);
    bool updateDefaultFlags();
    void disconnectNode();
    void requestListing(bool byUser);
    void insertNextSharedItems(quint64 generation);
    QVariant statusText() const;
    QVariant deviceData(const KSharedItem* item, int column, int role) const;
    // What the administrator reads in the connection column instead of its state.
    static QString connectionDiagnostic(KUserConnection* computer);
    QVariant folderData(const KSharedItem* item, int column, int role) const;

    QPointer<KSharedItem> _node;
    // The user share of the shown node, whose refresh requests the model follows.
    QPointer<KUserShare> _root;
    Qt::ItemFlags _defaultFlags;
    QHash<const KSharedItem*, int> _rowOfItem;
    QList<KSharedItem*> _itemOfRow;
    // Children whose rows went with others that left at once, each still to announce itself.
    QSet<const KSharedItem*> _leaving;
    // A large folder is listed a few milliseconds of rows per turn of the event loop; a new path
    // stops it.
    quint64 _generation = 0;
    bool _listing = false;
    QString _nameToSelect;
    // Where the upload dialog opens: the folder of the first file chosen last time, for this run.
    static QString s_uploadFolder;
};
