#pragma once
// The dialog in which the user shares a local folder or changes one of his shared folders: name,
// source, recursion with excluded subfolders, access level, write quota, groups, password and
// customisation, turned into one "sharedfolder" settings element for the folder object. The
// subfolders are read off the GUI thread.
#include <QFutureWatcher>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <atomic>

#include "views/WTabDialog.h"

class KSharedFolderMe;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class WGroupList;
class WProgress;
class WSharedCustomize;
Q_MOC_INCLUDE("KSharedFolderMe.h")
Q_MOC_INCLUDE(<QTreeWidgetItem>)

class WSharedFolderEdit : public WTabDialog {
    Q_OBJECT
public:
    static constexpr int MAX_NAME = 200;
    static constexpr int MAX_PASSWORD = 16;
    // Above this many files the size line turns red.
    static constexpr int MANY_FILES = 500;
    static constexpr int CLOSE_DELAY_MS = 1200;

    explicit WSharedFolderEdit(KSharedFolderMe* folder, QWidget* parent);
    ~WSharedFolderEdit() override;

    static WSharedFolderEdit* editSharedFolder(KSharedFolderMe* folder, QWidget* parent);
    // Asks for a folder first.
    static WSharedFolderEdit* createSharedFolder(QWidget* parent);
    // Every road that shares a new folder refuses the root and the home folder, and asks before
    // sharing the documents folder; null when refused.
    static WSharedFolderEdit* createSharedFolder(const QString& path, QWidget* parent);
    // The same checks, with their message boxes; true when the folder may be shared.
    static bool isAllowedSource(const QString& path, QWidget* parent);
    // The name proposed for a new folder of that path.
    static QString proposedName(const QString& path);

    // The settings element the dialog's fields make.
    QString settingsElement() const;
    QStringList excludedFolders(const QString& path, QTreeWidgetItem* row) const;
    bool isReadFinished() const { return m_sizesKnown; }

    QLineEdit* nameField() const { return m_name; }
    QTreeWidget* subFolders() const { return m_tree; }
    QLabel* sizeLabel() const { return m_size; }
    QLabel* warningLabel() const { return m_warning; }
    QCheckBox* recursiveBox() const { return m_recursive; }
    QButtonGroup* access() const { return m_access; }
    QCheckBox* quotaBox() const { return m_quotaBox; }
    QSpinBox* quota() const { return m_quota; }
    QLineEdit* password() const { return m_password; }
    WGroupList* groups() const { return m_groups; }
    WSharedCustomize* customize() const { return m_customize; }
    KSharedFolderMe* newFolder() const { return m_newFolder; }

signals:
    // The new folder was added to my share tree.
    void sharedFolderCreated(KSharedFolderMe* folder);

public slots:
    void nameInvalid();
    void acceptSharedFolder();
    void sharedFolderReadFinished();
    void readFoldersFinished();
    void subFoldersItemChanged(QTreeWidgetItem* item);
    void recursiveToggled(bool toggled);

private:
    void updateTitle();
    void setSource(const QString& path);
    void setSourceSize();
    void startReadFolders(const QString& source, const QStringList& excluded);
    QTreeWidgetItem* readFolders(const QString& path, const QStringList& excluded, QTreeWidgetItem* row,
                                 const QStringList& ancestors);
    QWidget* createGeneralPage();
    QWidget* createAccessPage();
    void setWarning(const QString& text);
    void setRowIcon(QTreeWidgetItem* row);
    void discardNewFolder();
    // The folder's own exclusions stand when the tree could not be read.
    QStringList exclusions() const;

    QPointer<KSharedFolderMe> m_folder;
    KSharedFolderMe* m_newFolder = nullptr;
    QString m_source;
    QFutureWatcher<QTreeWidgetItem*> m_watcher;
    std::atomic<int> m_stop {0};
    bool m_sizesKnown = false;
    bool m_sourceRead = false;
    QLineEdit* m_name = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_warning = nullptr;
    QCheckBox* m_recursive = nullptr;
    std::atomic<int> m_directFiles {0};
    std::atomic<qint64> m_directSize {0};
    QLabel* m_exclusionLabel = nullptr;
    QTreeWidget* m_tree = nullptr;
    WProgress* m_treeBusy = nullptr;
    QIcon m_includedIcon;
    QIcon m_excludedIcon;
    WGroupList* m_groups = nullptr;
    WSharedCustomize* m_customize = nullptr;
    QButtonGroup* m_access = nullptr;
    QLabel* m_writeWarning = nullptr;
    QCheckBox* m_quotaBox = nullptr;
    QSpinBox* m_quota = nullptr;
    QLineEdit* m_password = nullptr;
    bool m_availableFromHttp = false;
};
