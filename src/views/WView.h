#pragma once
// The generic item view: every page that lists items through an item model shows them here. It
// owns the model and its delegate, puts a sorting and filtering proxy between the model and an
// inner view rebuilt for each view mode (a tree for Details, a list for List, Small icons and
// Large icons), a header (the tree's own, or a sort bar above the list) and the details panel
// along the bottom edge. It turns the selection into the model's actions, runs one when a row is
// activated, remembers its mode and columns per account and per column layout, and offers a
// context menu, a drag picture and clipboard copy and paste.
#include <QList>
#include <QModelIndexList>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <utility>

class KItemModel;
class KSharedItem;
class QAbstractItemView;
class QAction;
class QActionGroup;
class QHeaderView;
class QMenu;
class QSortFilterProxyModel;
class QStyledItemDelegate;
class WItemDetails;
Q_MOC_INCLUDE("KSharedItem.h")

class WView : public QWidget {
    Q_OBJECT
public:
    // View modes.
    enum { Details = 1, List = 2, SmallIcons = 3, LargeIcons = 4 };

    explicit WView(QWidget* parent);
    ~WView() override;

    // Takes both and releases the previous ones (after the running call chain has finished,
    // since a model may ask for another path from inside its own slots).
    void setModel(KItemModel* model, QStyledItemDelegate* delegate);
    KItemModel* model() const;
    // The inner view, null without a model or with an invalid mode.
    QAbstractItemView* view() const { return m_view; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }
    QHeaderView* header() const { return m_header; }
    WItemDetails* details() const { return m_details; }
    int viewMode() const { return m_mode; }
    // 1 to 4; 0 takes the mode saved for the model's column layout (Large icons at first).
    void setViewMode(int mode);
    // Filters the rows on their filter role.
    void setFilterRegExp(const QRegularExpression& expression);
    // The model's general actions followed by those of the selected rows.
    QList<QAction*> actionsEnabled() const;
    // The actions of the selected rows, as last computed.
    QList<QAction*> selectionActions() const { return m_selectionActions; }
    // Appends an entry to the view-mode menu, below the four modes.
    QAction* addViewAction(const QString& text);
    QAction* displayAction() const { return m_display; }
    // The icon size of the Details and List modes, taken when the next inner view is built.
    void setListIconSize(const QSize& size);

    // The picture that follows the pointer while rows are dragged.
    static QPixmap dragPixmapFromIndexes(const QModelIndexList& indexes, QAbstractItemView* view);

signals:
    void actionsChanged();

public slots:
    void saveState();
    void restoreState();
    void changeViewMode(QAction* action);
    void setNextViewMode();
    void changeSortColumn(QAction* action);
    void changeSortOrder(QAction* action);
    void sortModel(int col, Qt::SortOrder order);
    void activateSelection();
    void execAction(int id);
    void selectName(const QString& name);
    void requestPassword(const QString& sharedpath, int trycount);
    // The dialogs a shared-item model asks for on its items.
    void customizeItems(const QList<KSharedItem*>& items);
    void editSharedFolder(KSharedItem* item);
    // Files dropped on a protected folder go once its password is typed.
    void requestUploadPassword(const QList<std::pair<QString, QString>>& files, const QString& destination);
    // What a shared-item model could not do (dropped files and folders refused as a whole, a
    // picture not written), and why.
    void reportFailure(const QString& reason);
    void updateSections();
    void updateSelectionActions();
    void callContextMenu(const QPoint& pos);
    void copySelectionToClipboard();
    void pasteImageFromClipboard();
    void reportIllegalSelection();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tearDownView();
    QAbstractItemView* buildView(int mode);
    void connectHeaderToSaving(bool connected);
    void fitColumns();
    void layoutChildren();
    QModelIndexList selectedRows() const;
    // The table's action of the first of the activation ids that the selection offers.
    QAction* activationAction() const;
    QString shownColumnsSignature() const;
    QString hiddenSectionsSignature() const;
    QMenu* sortMenu(QWidget* parent);

    QPointer<KItemModel> m_model;
    QPointer<QStyledItemDelegate> m_delegate;
    QAbstractItemView* m_view = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QHeaderView* m_header = nullptr;
    WItemDetails* m_details = nullptr;
    int m_mode = 0;
    QAction* m_display;
    QActionGroup* m_modes;
    QMenu* m_modeMenu;
    QRegularExpression m_filter;
    QSize m_listIconSize;
    QTimer m_selectionTimer;
    QTimer m_fitTimer;
    // No layout of the columns stored: the short ones are fitted to what they hold.
    bool m_fitColumns = false;
    bool m_fittingColumns = false;
    QList<QAction*> m_selectionActions;
};
