#pragma once

#include <QTimer>
#include <QTreeView>

#include <functional>

// The document tree's view: a drag starts only from an item's picture or text, the
// right button selects the item under the pointer, and a drop names its target item.
class DocumentTreeView : public QTreeView
{
public:
    explicit DocumentTreeView(QWidget *parent = nullptr);

    // Called for a drop from this tree, once the drag is over; the index is invalid on
    // empty space. A drop on an item gone meanwhile is not told.
    std::function<void(const QModelIndex &target)> dropped;
    // Files and folders dragged in from the desktop: whether they may be dropped now,
    // and the drop itself with their paths, told as a drop from this tree is.
    std::function<bool()> acceptsFiles;
    std::function<void(const QModelIndex &target, const QStringList &paths)> filesDropped;

    // The tooltip of an item whose title the view cuts: its whole title and what it holds.
    std::function<QString(const QModelIndex &index)> toolTipFor;
    // Whether an item may take a drop of the item being dragged (not itself nor one of
    // its own descendants); a refused target shows the forbidden pointer.
    std::function<bool(const QModelIndex &target)> acceptsNode;
    // The keys the tree answers itself: Delete, and Shift+F10 or the menu key for the
    // popup at the selected item (where it is drawn).
    std::function<void()> deletePressed;
    std::function<void(const QPoint &position)> menuAsked;

    // The tooltip at a point: empty where the title shows whole.
    QString toolTipAt(const QPoint &position) const;
    // Called for a double-click on an item's picture or text.
    std::function<void(const QModelIndex &index)> itemDoubleClicked;

    // The item a drag would land on now, drawn highlighted; invalid when none.
    QModelIndex dropTarget() const { return m_dropTarget; }

    // Whether a point is on an item's picture or text (not its expand button, its indent
    // or the space to the right of its text).
    bool onItem(const QPoint &position) const;

    static const char *mimeType();

    void setModel(QAbstractItemModel *model) override;

    // What the view says while it has no rows (why the tree is empty); nothing when empty.
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool fromThisTree(const QDropEvent *event) const;
    QStringList droppedFiles(const QDropEvent *event) const;

    void setDropTarget(const QModelIndex &target);
    // The column is as wide as the view, or wider where rows far down a branch need room
    // for the start of their titles: the view then scrolls sideways to them. A long title
    // on a row that has room is cut as before.
    void fitColumn();

    QPersistentModelIndex m_dropTarget;
    QPoint m_pressPosition;
    bool m_dragArmed = false;
    QTimer m_fit; // one fit for a burst of changes
    QString m_emptyText;
};
