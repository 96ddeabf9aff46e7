#pragma once
// The main page of the item details panel: one status line about the shown list, with an
// optional status picture in front, or a small table about a multiple selection; an old line
// fades out when the text goes away.
#include <QString>
#include <QTimer>
#include <QWidget>

class WLabelMovie;

class WItemDetailsMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int FADE_STEP_MS = 40;
    static constexpr double ICON_OFFSET = 18;

    explicit WItemDetailsMain(QWidget* parent);

    // A status line; a leading "[UPDATING]", "[WARNING]" or "[INFO]" becomes its picture. The
    // text is shown as text, never read as markup.
    void setText(const QString& text);
    // Ready-made rich text, without a picture.
    void setHtml(const QString& html);
    QString html() const { return m_html; }
    double offset() const { return m_offset; }
    double fadeProgress() const { return m_progress; }
    WLabelMovie* statusPicture() const { return m_picture; }
    QTimer* fadeTimer() { return &m_timer; }

public slots:
    void onTimeout();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateHtml(double offset, const QString& html);
    // Empty for none.
    void showPicture(const QString& file);

    WLabelMovie* m_picture;
    QString m_pictureFile;
    QString m_previousHtml;
    double m_previousOffset = 0;
    QString m_html;
    double m_offset = 0;
    QTimer m_timer;
    double m_progress = 1;
};
