#pragma once
// Shows the suggestions of a string-list model in a popup under an input widget and reports the
// one the user picks. The owner fills the model; every change of it pops the list up (when it has
// rows) or hides it.
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QRect>

class QKeyEvent;
class QListView;
class QStringListModel;
class QWidget;

class Completer : public QObject {
    Q_OBJECT
public:
    explicit Completer(QObject* parent);
    ~Completer() override;

    void setWidget(QWidget* widget);
    QWidget* widget() const;
    // Takes ownership of the popup; the previous one is deleted.
    void setPopup(QListView* popup);
    QListView* popup() const;
    void setModel(QStringListModel* model);
    QStringListModel* model() const;
    int completionCount() const;
    void setCompletionColumn(int column);
    int completionColumn() const;
    void setMaxVisibleItems(int count);
    int maxVisibleItems() const;

signals:
    void activated(const QString& text);

public slots:
    void complete(const QRect& rect = QRect());
    void _q_complete(QModelIndex index);
    void _q_autoResizePopup();
    void setCurrentIndex(QModelIndex index, bool select = true);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void showPopup(const QRect& rect);
    bool popupKeyPress(QKeyEvent* event);
    QModelIndex rowIndex(int row) const;

    QPointer<QWidget> m_widget;
    QListView* m_popup = nullptr;
    QStringListModel* m_model = nullptr;
    int m_column = 0;
    int m_maxVisibleItems = 7;
    bool m_swallowFocusOut = true;
    QRect m_popupRect;
};
