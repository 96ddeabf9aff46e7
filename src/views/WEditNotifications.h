#pragma once
// The events about which the service may e-mail the signed-in user, and whether it should.
#include <QMap>
#include <QString>
#include <QWidget>

class QTreeWidget;

class WEditNotifications : public QWidget {
    Q_OBJECT
public:
    explicit WEditNotifications(QWidget* parent);

    void updateNotifications(const QMap<QString, QString>& notifications);
    // Every event with a way checked, mapped to its ways joined by "|"; events without are left out.
    QMap<QString, QString> notifications() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initEvents();

    QTreeWidget* m_tree = nullptr;
};
