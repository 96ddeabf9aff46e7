/*
 * Builds a new QCheckBox with the stored text for each container asking for one.
 */
#include "views/WCheckBoxAction.h"

#include <QCheckBox>

WCheckBoxAction::WCheckBoxAction(const QString& text, QObject* parent)
    : QWidgetAction(parent)
    , m_text(text)
{
}

QWidget* WCheckBoxAction::createWidget(QWidget* parent)
{
    return new QCheckBox(m_text, parent);
}
