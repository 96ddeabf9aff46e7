#pragma once
// Base of the models whose rows are shared items (a folder's listing, search results). It answers
// the shared-item roles, renames an item, offers and runs the actions of the selected items, and
// takes drops: a picture dropped on one of my items becomes its thumbnail, files and folders
// dropped on a contact's folder are pushed into it as uploads.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "KItemModel.h"

class KSharedItem;
class KTrafficItem;
class QWidget;
Q_MOC_INCLUDE("KSharedItem.h")

// A local file and the share path of the remote folder it is uploaded into.
using TRequestPasswordFile = std::pair<QString, QString>;

class KAbstractSharedItemModel : public KItemModel {
    Q_OBJECT
public:
    // A dropped folder is walked this deep and this wide at most; a drop beyond either limit
    // uploads nothing rather than a part the user cannot tell from the whole.
    static constexpr int MAX_DROP_DEPTH = 32;
    static constexpr int MAX_DROP_FILES = 10000;

    explicit KAbstractSharedItemModel(QObject* parent);

    // The item a row shows; what the invalid index stands for is the concrete model's choice.
    virtual KSharedItem* sharedItemFromIndex(const QModelIndex& index) const = 0;

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    QList<QAction*> actionsForIndexes(const QList<QModelIndex>& indexes) const override;
    bool doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view) override;

    // Every visible regular file below a local folder, with the share path each one goes to
    // (the destination extended by the names of the folders below the drop point). Hidden
    // entries and symbolic links are left out; empty when the walk exceeds the limits above.
    QList<TRequestPasswordFile> allFilesFromDroppedDirectory(const QString& localFolder,
                                                             const QString& destination) const;
    // Uploads local files and folders into a destination, as a drop does. Folders are walked off
    // the GUI thread; the uploads are asked for once the walk is done.
    void uploadFiles(const QStringList& paths, const QString& destination, const QString& password);

signals:
    // The customisation dialog is asked for on the items that offer it (possibly none).
    void customizeRequested(const QList<KSharedItem*>& items);
    // The shared-folder editor is asked for on one of my folders.
    void editSharedFolderRequested(KSharedItem* item);
    // Files dropped into a protected folder wait for its password; the answer goes to uploadItems.
    void uploadPasswordRequested(const QList<TRequestPasswordFile>& files, const QString& destination);
    // The push uploads to create, with the password of the folder that receives them.
    void uploadsRequested(const QList<TRequestPasswordFile>& files, const QString& password);
    // Dropped or chosen paths went past the limits above: nothing is uploaded, for that reason.
    void uploadRefused(const QString& reason);
    // A picture given to one of my items could not be written: the item keeps the one it had.
    void pictureNotStored(const QString& reason);

public slots:
    void uploadItems(const QList<TRequestPasswordFile>& files, const QString& destination,
                     const QString& password);

protected:
    // The file or folder's date on disk, or null for other items.
    static QDateTime dateOf(const KSharedItem* item);

private:
    // The transfer a row shows: the first one attached to the item, or the download of which that
    // one is the first source; null without any.
    static KTrafficItem* transferOf(const KSharedItem* item);
    void doDelete(const QList<QModelIndex>& indexes, QWidget* parent);
    // Hands every selected item that offers a download to the download dialog.
    void doStartDownload(const QList<QModelIndex>& indexes, QWidget* parent);
    // Walks the dropped paths off the GUI thread, then uploads what they hold or, for a protected
    // folder, asks for its password first.
    void expandAndUpload(const QStringList& paths, const QString& destination, const QString& password,
                         bool askPassword);
};
