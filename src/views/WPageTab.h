#pragma once
// Base of every page of the page area. A page never navigates by itself: it asks for a path
// through pathRequested and shows what the page area hands it through setPath.
#include <QVariant>
#include <QWidget>

class WPageTab : public QWidget {
    Q_OBJECT
public:
    explicit WPageTab(QWidget* parent);

signals:
    void pathRequested(const QString& path, const QVariant& data = QVariant());

public slots:
    // Every page receives every path the page area shows while its tab is allowed, whatever the
    // scheme.
    virtual void setPath(const QString& path, const QVariant& data = QVariant()) = 0;

protected:
    // A drop no child takes is ignored.
    void dropEvent(QDropEvent* event) override;
};
