#pragma once
// One page of the options dialog with what its tab shows: the page's picture, title and the
// description that the dialog puts under its title while the page is current.
#include <QIcon>
#include <QString>
#include <QWidget>

class QVBoxLayout;

class WOption : public QWidget {
    Q_OBJECT
public:
    WOption(const QIcon& icon, const QString& title, QWidget* parent);

    QString title() const { return m_title; }
    QIcon icon() const { return m_icon; }
    QString description() const { return m_description; }
    QWidget* widget() const { return m_widget; }

    // The page sits at the top and keeps its own height. False for no page.
    bool setWidget(QWidget* widget);
    bool setDescription(const QString& description);

private:
    QString m_title;
    QIcon m_icon;
    QString m_description;
    QWidget* m_widget = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
