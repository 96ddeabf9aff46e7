#pragma once
// The popup grid of the emoticon picker: each picture of the user's shortcut set once, its
// sequence as tool tip. The pictures are drawn one per turn of the event loop after the popup
// shows. Picking one closes the popup; "Modify shortcuts..." opens the shortcut list.
#include <QFrame>
#include <QPixmap>
#include <QTimer>

class QListWidget;
class QListWidgetItem;
class QToolButton;

class WSmileyMenu : public QFrame {
    Q_OBJECT
public:
    static constexpr int ICON_SIZE = 24;
    static constexpr int CELL_MARGIN = 4;
    static constexpr int SCREEN_MARGIN = 4;

    // Builds, fills, sizes, shows and places the popup next to its parent.
    explicit WSmileyMenu(QWidget* parent);

    QListWidget* grid() const { return _grid; }
    // Where the popup goes for a parent at `parentRect` (screen coordinates) on a screen whose
    // available area is `available`.
    static QPoint placement(const QRect& parentRect, QSize popup, const QRect& available);

    void fillList();

signals:
    void smileySelected(const QString& url);

public slots:
    void updateNextItem();
    void selectItem(QListWidgetItem* item);
    void emitSmileySelected(QListWidgetItem* item);
    void editShortcuts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* _grid;
    int _nextItem = 0;
    QTimer _drawTimer;
    QPixmap _placeholder;
};
