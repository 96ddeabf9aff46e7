#pragma once
// The rounded box in the page area's header that names what the page is about: title, subtitle
// and description of the object a path names, with an outline coloured by its connection state,
// " (Deleted)" once it is gone, and its actions in a context menu.
#include <QColor>
#include <QPointer>
#include <QWidget>

class KObject;

class WPageTitle : public QWidget {
    Q_OBJECT
public:
    WPageTitle(const QString& path, QWidget* parent);

    void setPath(const QString& path);
    KObject* object() const { return m_object; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QString description() const { return m_description; }
    QColor outlineColor() const { return m_outline; }
    QColor textColor() const { return m_text; }
    int maxHeight() const;
    QSize sizeHint() const override;

public slots:
    void objectModified();
    void callContextMenu(const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool updateColors();
    void updateSize();
    QFont titleFont() const;
    QFont smallFont() const;

    QPointer<KObject> m_object;
    QString m_title;
    QString m_subtitle;
    QString m_description;
    QColor m_outline;
    QColor m_text;
};
