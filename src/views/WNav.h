#pragma once
// The navigation bar above the page area: back, forward and the path bar. It follows the
// window's history to enable its buttons and only asks; the main window moves.
#include <QVariant>
#include <QWidget>

class KNavHistory;
class QAction;
class WBarButton;
class WPath;

class WNav : public QWidget {
    Q_OBJECT
public:
    WNav(KNavHistory* history, QWidget* parent);

    WPath* pathBar() const { return m_path; }
    QAction* backAction() const { return m_back; }
    QAction* forwardAction() const { return m_forward; }
    WBarButton* backButton() const { return m_backButton; }
    WBarButton* forwardButton() const { return m_forwardButton; }
    void setPath(const QString& path);

signals:
    void backRequested();
    void forwardRequested();
    void pathRequested(const QString& path, const QVariant& data = QVariant());

public slots:
    void updateActions();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KNavHistory* m_history;
    QAction* m_back;
    QAction* m_forward;
    WBarButton* m_backButton;
    WBarButton* m_forwardButton;
    WPath* m_path;
};
