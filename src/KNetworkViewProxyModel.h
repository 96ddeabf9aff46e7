#pragma once
// The contacts tree as the view shows it: sorted by one of the model's sort keys, with the kinds
// of users the view chose to show, and filtered by the search line's text.
#include <QSortFilterProxyModel>

class KNetworkViewProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit KNetworkViewProxyModel(QObject* parent);

    void setShowUnconnected(bool show);
    void setShowInvited(bool show);
    void setShowBanned(bool show);
    void setGroupUnconnected(bool group);
    // The filter, a wildcard pattern ("b*1", "c?rol") found anywhere in a user's text, already
    // trimmed, without accents and in lower case; empty for none.
    void setFilterText(const QString& text);
    QString filterText() const { return m_filter; }
    int nameType() const;
    void setNameType(int type);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_showUnconnected = true;
    bool m_showInvited = true;
    bool m_showBanned = false;
    bool m_groupUnconnected = false;
    QString m_filter;
};
