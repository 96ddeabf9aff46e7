#pragma once
// The transfer page of the item details panel: a state icon, a progress bar with its text, and a
// table of transfer facts under them.
#include <QColor>
#include <QPixmap>
#include <QTextDocument>
#include <QWidget>

class WItemDetailsProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX_BAR_WIDTH = 100;

    explicit WItemDetailsProgress(QWidget* parent);

    void setIcon(const QPixmap& icon);
    void setProgress(double fraction);
    void setColor(const QColor& color);
    void setText(const QString& text);
    double progress() const { return m_progress; }
    QColor color() const { return m_color; }
    QString text() const { return m_text; }
    QTextDocument* table() { return &m_table; }
    int barWidth() const { return std::min(width() - 18, MAX_BAR_WIDTH); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_icon;
    double m_progress = 0;
    QColor m_color;
    QString m_text;
    QTextDocument m_table;
};
