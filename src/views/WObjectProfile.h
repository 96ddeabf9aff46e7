#pragma once
// Common ground of the user and group profiles: a toolbar of the actions the shown object offers,
// kept in step with them, over a scroll area of boxes that a busy overlay can cover.
#include <QPointer>
#include <QWidget>

class KItem;
class KObject;
class QAction;
class QScrollArea;
class QVBoxLayout;
class WProgress;
class WToolBar;

class WObjectProfile : public QWidget {
    Q_OBJECT
public:
    explicit WObjectProfile(QWidget* parent);

    KObject* object() const { return m_object; }
    void setObject(KObject* object);
    void setActions(const QList<int>& ids);
    WToolBar* toolBar() const { return m_toolBar; }
    WProgress* progress() const { return m_progress; }

public slots:
    virtual void doAction(int id);
    virtual void updateActions();
    void invokeDoAction(QAction* action);

protected:
    QVBoxLayout* contentLayout() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QPointer<KObject> m_object;
    // The last object shown, kept while none is: another one's profile opens at its top.
    QPointer<KObject> m_lastShown;
    WProgress* m_progress = nullptr;
    WToolBar* m_toolBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_content = nullptr;
};
