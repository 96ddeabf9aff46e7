#pragma once
// The list of the user's emoticon shortcuts: every picture once with its sequence. Sequences are
// renamed in place, shortcuts of the user's own pictures deleted, and pictures added from files.
// Built-in pictures are shown but cannot be changed here. Every change is saved at once.
#include <QPixmap>
#include <QTimer>
#include <limits>

#include "views/WDialog.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;
class WLabelMovie;

class WChatShortcuts : public WDialog {
    Q_OBJECT
public:
    static constexpr int MAX_SEQUENCE = 7;
    static constexpr int ICON_SIZE = 32;
    static constexpr int PREVIEW_SIZE = 80;
    static constexpr int PREVIEW_DELAY = 200;
    enum { SequenceRole = Qt::UserRole, UrlRole = Qt::UserRole + 1 };

    // Builds, fills and shows the dialog.
    explicit WChatShortcuts(QWidget* parent);

    QListWidget* list() const { return _list; }
    WLabelMovie* preview() const { return _preview; }

    void fillList();
    QListWidgetItem* addItem(const QString& sequence, const QString& url);
    // Makes a shortcut of my own from a picture file, under the first free "seqNNN", and opens
    // its sequence for editing; false when the file is no picture.
    bool addPictureFile(const QString& path);

public slots:
    void itemChanged(QListWidgetItem* item);
    void selectionChanged();
    void renameSelection();
    void deleteSelection();
    void createNewShortcut();
    void updateNextItem();
    void updateImage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refuse(QListWidgetItem* item, const QString& old, const QString& message);

    QListWidget* _list;
    QPixmap _placeholder;
    QTimer _drawTimer;
    int _nextItem = 0;
    // The first item left undrawn while it was being renamed.
    int _firstUndrawn = std::numeric_limits<int>::max();
    QTimer _previewTimer;
    WLabelMovie* _preview;
    QPushButton* _add;
    QPushButton* _delete;
};
