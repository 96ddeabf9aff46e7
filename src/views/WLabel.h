#pragma once
// A one-line label that elides its text to the room it has, and then offers the whole text as
// its tool tip.
#include <QString>
#include <QWidget>

class WLabel : public QWidget {
    Q_OBJECT
public:
    explicit WLabel(QWidget* parent);

    QString text() const { return m_text; }
    void setText(const QString& text);
    int indent() const { return m_indent; }
    void setIndent(int pixels);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect textRect() const;
    QString elidedText() const;
    void textChanged();

    int m_indent = 0;
    QString m_text;
};
