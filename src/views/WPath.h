#pragma once
// The path bar: the shown navigation path as a painted line of breadcrumbs. A click on one asks
// for its path, selecting the item the user came from; leading breadcrumbs that do not fit hide
// behind a back arrow that leads to the parent of the shown place.
#include <QList>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

class WPath : public QWidget {
    Q_OBJECT
public:
    enum EFolderState { Pressed = 0x4, Arrow = 0x40, UnderMouse = 0x2000 };
    struct TPathFolder {
        int width = 0;
        QString text;
        QString path;
        QString nextName;
        int state = 0;
    };

    explicit WPath(QWidget* parent);

    void setPath(const QString& path);
    QSize sizeHint() const override;
    // 1-based; the breadcrumb before it is drawn as the back arrow when it is above 1.
    int firstVisible() const { return m_first; }
    const QList<TPathFolder>& folders() const { return m_folders; }
    // The index of the breadcrumb at a point, -1 when none.
    int folderAt(const QPoint& point) const;
    int folderWithState(int state) const;
    // The x where a breadcrumb's slot starts, -1 for a hidden one.
    int folderX(int index) const;

signals:
    void pathRequested(const QString& path, const QVariant& data = QVariant());

public slots:
    void updateOffset();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int slotWidth(int index) const;
    int drawFolder(QPainter* painter, int index, int x);
    void setUnderMouse(int index);

    QList<TPathFolder> m_folders;
    int m_first = 1;
    int m_pressed = -1;
    QPixmap m_home;
    QPixmap m_back;
    QPixmap m_arrow;
};
