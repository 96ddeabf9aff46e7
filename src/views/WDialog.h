#pragma once
// Base of the program's dialogs: a painted header with title and subtitle, an optional
// decoration picture on the left, a light content band, and a standard button box placed along
// the bottom edge by hand. Any layout set on the dialog lands in the content band. A busy overlay
// can cover the content while a command runs, and every answer leaves the dialog on screen for a
// short moment before it closes.
#include <QDialog>
#include <QPointer>
#include <QDialogButtonBox>

class QTimer;
class WProgress;

class WDialog : public QDialog {
    Q_OBJECT
public:
    // Construction flags, combined.
    enum {
        DeleteOnClose = 1,
        Modal = 2,
        NoButtons = 4,
        InnerMargin = 8,      // 24 px more around the content
        DecorationColumn = 16 // a left column for tab buttons: the title moves right past it
    };

    WDialog(QWidget* parent, int flags);
    WDialog(QDialogButtonBox::StandardButtons buttons, QWidget* parent, int flags);
    ~WDialog() override;

    int flags() const { return m_flags; }
    QString title() const { return m_title; }
    QString subTitle() const { return m_subTitle; }
    void setTitle(const QString& title);
    void setSubTitle(const QString& subTitle);
    QDialogButtonBox* buttonBox() const { return m_buttons; }
    // Shows other standard buttons; the buttons given at construction stay the saved ones.
    void setButtons(QDialogButtonBox::StandardButtons buttons);
    QWidget* decoration() const { return m_decoration; }
    void setDecoration(QWidget* decoration);
    void setDecoration(const QPixmap& picture);
    // Width of a left column kept free of content (the tab buttons of a tab dialog).
    void setTabsMargin(int width);
    int tabsMargin() const { return m_tabsMargin; }
    QFont titleFont() const;
    // Height of the painted header; the content band starts below it.
    int headerHeight() const;
    // Where the subtitle is drawn, on as many lines as it needs at the dialog's width.
    QRect subTitleRect() const;
    int topBase() const { return m_topBase; }

    // The busy overlay over the content. The buttons passed replace the shown ones until the
    // overlay goes (never with NoButtons).
    void startProgress(const QString& text, QDialogButtonBox::StandardButtons buttons);
    void updateProgress(const QString& text);
    void finishProgress(const QString& text, QDialogButtonBox::StandardButtons buttons);
    void fadeOutProgress();
    // A step count shown by the running overlay.
    void setProgressRange(int minimum, int maximum);
    void setProgressValue(int value);
    WProgress* progress() const { return m_progress; }

    QSize sizeHint() const override;

    // Makes the spacer, below the anchor, tall enough that the error balloon of any of these
    // messages (title, then text), hung from the anchor, ends inside the dialog; done as the dialog
    // is first shown, once its width is known.
    void keepRoomForBalloons(QWidget* spacer, QWidget* anchor, const QList<std::pair<QString, QString>>& messages);

public slots:
    void deleteProgress();
    // While the dialog is shown, the result is kept and the dialog closes 200 ms after the first
    // answer (a later answer replaces the result). A hidden dialog ends at once.
    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void finishDone();

private:
    void init(QDialogButtonBox::StandardButtons buttons, int flags);
    void applyMargins();
    int buttonAreaHeight() const;
    int titleLeft() const;
    int decorationTitleOffset() const;
    void showButtons(QDialogButtonBox::StandardButtons buttons);
    void makeRoomForBalloons();

    QString m_title;
    QString m_subTitle;
    QWidget* m_decoration = nullptr;
    QTimer* m_closeTimer = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QDialogButtonBox::StandardButtons m_savedButtons;
    WProgress* m_progress = nullptr;
    int m_flags = 0;
    int m_topBase = 1;
    int m_bottomBase = 1;
    int m_tabsMargin = 0;
    struct BalloonRoom {
        QPointer<QWidget> spacer;
        QPointer<QWidget> anchor;
        QList<std::pair<QString, QString>> messages;
    };
    BalloonRoom m_balloonRoom;
};
