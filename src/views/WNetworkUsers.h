#pragma once
// The contacts pane of the main window: the search line, the "Add" and "Display" menus, and the
// contacts tree under them.
#include <QFrame>

class KGroup;
class KNetwork;
class WLineEdit;
class WNetworkView;

class WNetworkUsers : public QFrame {
    Q_OBJECT
public:
    static constexpr int MINIMUM_WIDTH = 212;

    WNetworkUsers(KNetwork* network, QWidget* parent);

    WNetworkView* view() const { return m_view; }
    WLineEdit* searchLine() const { return m_search; }
    QMenu* addMenu() const { return m_addMenu; }
    QMenu* displayMenu() const { return m_displayMenu; }

signals:
    void pathRequested(const QString& path);

public slots:
    void setPath(const QString& path);
    void addUser();
    void createGroup();
    void activateGroup(KGroup* group);
    void callLink(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildDisplayMenu();

    KNetwork* m_network = nullptr;
    WNetworkView* m_view = nullptr;
    WLineEdit* m_search = nullptr;
    QMenu* m_addMenu = nullptr;
    QMenu* m_displayMenu = nullptr;
};
