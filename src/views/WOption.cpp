/*
 * A widget that keeps a title, icon and description along with one replaceable content widget,
 * held at the top by the stretch below it.
 */
#include "views/WOption.h"

#include <QVBoxLayout>

WOption::WOption(const QIcon& icon, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_icon(icon)
    , m_widget(new QWidget(this))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->addWidget(m_widget);
    m_layout->addStretch(1);
}

bool WOption::setWidget(QWidget* widget)
{
    if (!widget || !m_layout)
        return false;
    m_layout->removeWidget(m_widget);
    // The same widget passed again is only put back, not deleted.
    if (m_widget && m_widget != widget)
        m_widget->deleteLater();
    m_layout->insertWidget(0, widget);
    m_widget = widget;
    return true;
}

bool WOption::setDescription(const QString& description)
{
    m_description = description;
    return true;
}
